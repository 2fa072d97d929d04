<?php
//3.0
//q7def::module("m");
//q7def::folder("f/");
/*
q7def::prgnotes("n1
n2");
*/

q7def::prg("P", "start", "", __FILE__);

q7def::view('prg§_§var');
q7def::view("v", false, "", "", 1, 3);
q7def::act("a;b", "c");
?>
