<?php
//3.0
//q7def::module("Sales");
q7def::folder("orders/sub");
q7def::prg("x", "", "", __FILE__);
q7def::form("f");
?>
