<?php
//3.0
//q7def::module("");
//q7def::folder("");
/*
q7def::prgnotes("");
*/

q7def::prg("_q7viewmodels", "", "", __FILE__);

q7def::view("vm_orders", false, "", "", 0, 0);
?>
