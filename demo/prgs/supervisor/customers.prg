<?php
//3.0
//q7def::module("shop");
//q7def::folder("shop/customers");
/*
q7def::prgnotes("");
*/

q7def::prg("customers", "", "", __FILE__);

q7def::view("customers", false, "", "", 0, 1);
q7def::act("check_customer");
q7def::act("close_form");
q7def::act("save_customer");
q7def::form("customers_main", "", False, "true", false);

?>
