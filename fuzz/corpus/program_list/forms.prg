<?php
//3.0
//q7def::module("");
//q7def::folder("");
/*
q7def::prgnotes("");
*/

q7def::prg("ordini", "", "", __FILE__);

q7def::form("ordini_main", "", False, "true", false);
q7def::form("ordini_child", "ordini_main", False, "true", false);


?>
