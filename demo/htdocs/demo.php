<?php

/**
 * Main script of the application.
 *
 * This is the entry point of the application: the web server and the
 * command line run this file, which loads the runtime script kvrnt.php
 * and then starts the application declared at the end of the file.
 *
 * The runtime script is looked for in this order:
 *
 *  1. in batch runs, the command-line parameter
 *        kvrnt=path/to/kvrnt.php
 *     given to the PHP interpreter after the name of this script;
 *
 *  2. the variable $kvrnt below, written by the development
 *     environment from the application properties;
 *
 *  3. the environment variable KVRNT, holding the path of kvrnt.php.
 *
 * When none of them names a runtime script that can be included, the
 * script stops with an error message.
 *
 * This file is written again when the application properties are saved.
 */

// ______________ Runtime script path
$kvrnt = "/kelvo/kvrnt.php";

// ______________ Runtime script from the command line
if ($_SERVER["argc"] > 1) {
 foreach ($_SERVER["argv"] as $single_param) {
  list($par_name, $par_val) = explode("=", $single_param, 2);
  if ($par_name == "kvrnt") (@include $par_val) ||
                             die("Wrong Kelvo Runtime ".$par_val."\n");
  }
 }
// ______________ $q7_runtime is set when this script runs inside the runtime
if (!$q7_runtime) {
 // ______________ Runtime script from the variable above
 if ($kvrnt) (@include $kvrnt) || die("Wrong Kelvo Runtime ".$kvrnt."\n");
 // ______________ Runtime script from the environment
 elseif (getenv("KVRNT")) (@include getenv("KVRNT")) ||
                           die("Wrong Kelvo Runtime ".getenv("KVRNT")."\n");
 // ______________ No runtime script found
 else die("Missing Kelvo Runtime\n");
 }

// ______________ Application start
q7def::app("3.0");

?>

