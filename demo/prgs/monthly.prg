<?php
//3.0
//q7def::module("shop");
//q7def::folder("shop/reports");
/*
q7def::prgnotes("");
*/

q7def::prg("monthly", "run", "", __FILE__);

q7def::view("orders", false, "", "", 0, 0);
q7def::act("run");
q7def::act("sum_up");
?>
