<?php
//3.0
//q7def::module("sales");
//q7def::folder("sales/orders");
/*
q7def::prgnotes("Order entry.
Second line of notes.");
*/

q7def::prg("orders", "start", "", __FILE__);

q7def::view('prg§_§var');
q7def::view("ord", false, "beforerow", "", 1, 3);
q7def::view("lines", false, "", "afterrow", 0, 2);
q7def::view("cust", false, "", "", 0, 0);
q7def::act("after", "oops");
q7def::act("oops");
q7def::act("start");
q7def::io("export", "F", orders_exp_20(), "O");
q7def::protocol("xml_out", "XML");
q7def::par(1, "customer", "code");
q7def::par(2, "year", "num");

?>
