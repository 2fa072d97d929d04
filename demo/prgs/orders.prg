<?php
//3.0
//q7def::module("shop");
//q7def::folder("shop/orders");
/*
q7def::prgnotes("");
*/

q7def::prg("orders", "start", "", __FILE__);

q7def::view("orders", false, "", "", 0, 3);
q7def::view("lines", false, "", "", 0, 0);
q7def::act("close_orders");
q7def::act("load_lines");
q7def::act("recalc", "recalc_error");
q7def::act("recalc_error");
q7def::act("start");
q7def::form("orders_main", "", False, "true", false);

?>
