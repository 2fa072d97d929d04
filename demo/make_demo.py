#!/usr/bin/env python3
"""Writes the demo project "demo", a small shop, as the tool itself writes it.

- htdocs/demo.php and demo.ini: the application (start program "customers");
- prgs/: servers and databases (one sqlite server), tables (customers,
  orders, order_lines), data models, menus, application variables, the
  view models;
- programs: customers (a view, a form with edits and a button, actions),
  orders (two views, a form, actions calling each other, a catch action),
  monthly (a batch program), all shared; customers is also checked out by
  the developer "supervisor" (the login's default), so it shows in the
  navigator at once.

The scripts below are drafts; they are run through the round-trip tool
(every program and the repository loaded and written back) and what the
writers produce is kept, so every file is byte for byte what a save writes.

Usage: python3 demo/make_demo.py <build dir>   (the folder holding tests/roundtrip)
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
S = b"\xa7"
T = b"\t"
CRLF = b"\r\n"
DEV = "supervisor"


def put(root, rel, lines):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"".join(l + CRLF for l in lines))


def prg_script(name, start, views, actions, forms=(), module=b"", folder=b""):
    out = [b"<?php", b"//3.0", b'//q7def::module("' + module + b'");', b'//q7def::folder("' + folder + b'");',
           b"/*", b'q7def::prgnotes("");', b"*/", b"",
           b'q7def::prg("' + name + b'", "' + start + b'", "", __FILE__);', b""]
    for v, prepared in views:
        out.append(b'q7def::view("' + v + b'", false, "", "", 0, ' + prepared + b");")
    for a, catch in actions:
        out.append(b'q7def::act("' + a + b'", "' + catch + b'");' if catch else b'q7def::act("' + a + b'");')
    for f in forms:
        out.append(b'q7def::form("' + f + b'", "", False, "true", false);')
    out += [b"", b"?>"]
    return out


def view_fn(prg, view, table, alias, fields, page_rows=True):
    o = T + b"$task_" + view + b"->"
    out = [b"", b"function " + prg + S + S + view + b'_def($task_' + view + b', $_q7viewalias = "") {']
    if page_rows:
        out.append(o + b"righe_vis = 20;")
    out += [b"", o + b'usa_file("' + table + b'","' + alias + b'","",null,null);', b""]
    for f in fields:
        out.append(o + b'usa("' + f + b'","' + alias + b'","' + f + b'",null,null,null,null);')
    out.append(b"}")
    return out


def op(n, verb):
    return T + b"$q7exe->s(" + str(n).encode() + b") && True && q7act::" + verb + b" && $q7exe->e();"


def act_fn(prg, action, ops, catch=False):
    head = b"function " + prg + S + S + action + b"_act($q7exe) {"
    body = [op(i + 1, o) for i, o in enumerate(ops)]
    if not catch:
        return [b"", head] + body + [b"\t} //|q7_fine_act|"]
    return ([b"", head, b"\ttry {"] + body +
            [b"\t}", b"\tcatch (Throwable $error) {", b"\t\t$q7exe->e();", b"\t\tq7act::catch($error, $q7exe);",
             b"\t\t}", b"\t} //|q7_fine_act|"])


def exp_fn(prg, n, ret, script=b""):
    return [b"", b"function " + prg + b"_exp_" + str(n).encode() + b"() {", T + script + b"\nreturn (" + ret + b");",
            b"\t} //|q7_fine_exp|"]


def form_fn(prg, form, title, close_action, controls):
    F = T + b"$form_" + form + b"->"
    out = [b"function " + prg + S + S + form + b"_form_def($form_" + form + b") {",
           F + b"x(300);", F + b"y(100);", F + b"larghezza(520);", F + b"altezza(360);",
           F + b'titolo("' + title + b'");', F + b'close_action("' + close_action + b'");']
    y = 10
    for name, kind, view, field, extra in controls:
        c = b"$ctrl_" + name
        out.append(T + c + b" = $form_" + form + b'->ctrldef("' + name + b'", "' + kind + b'", "", "' + view +
                   b'", "' + field + b'");')
        out += [T + T + c + b"->x(10);", T + T + c + b"->y(" + str(y).encode() + b");",
                T + T + c + b"->larghezza(200);", T + T + c + b"->altezza(22);"]
        out += [T + T + c + b"->" + e for e in extra]
        y += 30
    out.append(b"\t\t}")
    return out


def drafts(root):
    put(root, "htdocs/demo.php", [b"<?php", b'$kvrnt = "/kelvo/kvrnt.php";', b'q7def::app("3.0");', b"?>"])
    put(root, "demo.ini", [b"[app]", b'title= "Kelvo demo shop"', b'activemenu= "main"', b"validate= 0",
                           b'startprg= "customers"'])

    put(root, "prgs/db_repository.inc", [
        b"<?php", b"// ==============  SERVERS ================",
        b'q7def::server("local", "sqlite3", "data/shop.db", "", "", 0);',
        b"// ==============  DATABASES ================",
        b'q7def::db("shop", "local", "shop", "", false, true);', b"?>"])
    put(root, "prgs/file_repository.inc", [
        b"<?php",
        b'q7def::tab("customers", "shop", "customers", "id");', b"",
        b'\tq7def::field("id", "id", "_q7number");', b'\tq7def::field("name", "name", "name_model");',
        b'\tq7def::field("city", "city", "_q7alpha");', b"",
        b'\tq7def::index("id", "id","A");', b"",
        b'\tq7def::nuindex("by_name", "name","A");', b"",
        b'q7def::tab("orders", "shop", "orders", "id");', b"",
        b'\tq7def::field("id", "id", "_q7number");', b'\tq7def::field("customer", "customer", "_q7number");',
        b'\tq7def::field("total", "total", "money");', b'\tq7def::field("state", "state", "state_model");', b"",
        b'\tq7def::index("id", "id","A");', b"",
        b'\tq7def::nuindex("by_customer", "customer","A", "id","D");', b"",
        b'q7def::tab("order_lines", "shop", "order_lines", "id");', b"",
        b'\tq7def::field("order_id", "order_id", "_q7number");', b'\tq7def::field("line", "line", "_q7number");',
        b'\tq7def::field("product", "product", "_q7alpha");', b'\tq7def::field("qty", "qty", "_q7number");',
        b'\tq7def::field("price", "price", "money");', b"",
        b'\tq7def::index("id", "order_id","A", "line","A");', b"", b"",
        b"?>"])
    put(root, "prgs/mod_repository.inc", [
        b"<?php", b'q7def::model("money", "N", "10.2", "");', b'q7def::model("name_model", "A", "C40", "");',
        b'q7def::model("state_model", "A", "C1", "");', b"?>"])
    put(root, "prgs/menu_repository.inc", [
        b"<?php", b"// --- Menu items ---",
        b'q7def::menu_item("", "M", "main", "Shop", "", true, true, "");',
        b'q7def::menu_item("main", "P", "m_customers", "Customers", "customers", true, true, "");',
        b'q7def::menu_item("main", "P", "m_orders", "Orders", "orders", true, true, "");',
        b'q7def::menu_item("main", "S", "sep1", "", "", true, true, "");',
        b'q7def::menu_item("main", "P", "m_monthly", "Monthly totals", "monthly", true, true, "");', b"?>"])
    put(root, "prgs/var_repository.inc", [
        b"<?php", b'q7def::appvar("_area", "_q7alpha");', b'q7def::appvar("shop_name", "name_model");', b"?>"])

    # customers: one view, a form, three actions.
    P = b"customers"
    prf = [b"<?php"] + view_fn(P, b"customers", b"customers", b"c", [b"id", b"name", b"city"])
    prf += form_fn(P, b"customers_main", b"Customers", b"close_form", [
        (b"lbl_name", b"label", b"", b"", [b'label("Name");']),
        (b"ed_name", b"edit", b"customers", b"name", []),
        (b"ed_city", b"edit", b"customers", b"city", []),
        (b"btn_save", b"button", b"", b"", [b'azione("save_customer");', b'label("Save");']),
    ])
    prf += act_fn(P, b"check_customer", [b"alert(customers_exp_1(), 0)"])
    prf += act_fn(P, b"close_form", [b"close()"])
    prf += act_fn(P, b"save_customer", [b'exe("check_customer", True, "")', b"alert(customers_exp_2(), 0)"])
    prf += exp_fn(P, 1, b"'Please type a name'")
    prf += exp_fn(P, 2, b"'Customer saved'")
    prf.append(b"?>")
    prg = prg_script(P, b"", [(b"customers", b"1")],
                     [(b"check_customer", b""), (b"close_form", b""), (b"save_customer", b"")],
                     [b"customers_main"], b"shop", b"shop/customers")
    for folder in ("prgs", "prgs/" + DEV):
        put(root, folder + "/customers.prg", prg)
        put(root, folder + "/customers.prf", prf)

    # orders: two views, a form, actions calling each other with a catch.
    P = b"orders"
    prf = [b"<?php"]
    prf += view_fn(P, b"orders", b"orders", b"o", [b"id", b"customer", b"total", b"state"])
    prf += view_fn(P, b"lines", b"order_lines", b"l", [b"order_id", b"line", b"product", b"qty", b"price"])
    prf += form_fn(P, b"orders_main", b"Orders", b"close_orders", [
        (b"ed_total", b"edit", b"orders", b"total", []),
        (b"btn_recalc", b"button", b"", b"", [b'azione("recalc");', b'label("Recalculate");']),
    ])
    prf += act_fn(P, b"close_orders", [b"close()"])
    prf += act_fn(P, b"load_lines", [b'view("lines", "1", "")'])
    prf += act_fn(P, b"recalc", [b'exe("load_lines", True, "")', b'set("orders", "total", orders_exp_1())'],
                  catch=True)
    prf += act_fn(P, b"recalc_error", [b"alert(orders_exp_2(), 3)"])
    prf += act_fn(P, b"start", [b'exe("load_lines", True, "")', b'exe("recalc", True, "")'])
    prf += exp_fn(P, 1, b"$t", b"$t = 0;\r\nforeach ($rows as $r) {\r\n\t$t += $r;\r\n}")
    prf += exp_fn(P, 2, b"'The total could not be computed'")
    prf.append(b"?>")
    put(root, "prgs/orders.prg", prg_script(P, b"start", [(b"orders", b"3"), (b"lines", b"0")],
                                            [(b"close_orders", b""), (b"load_lines", b""), (b"recalc", b"recalc_error"),
                                             (b"recalc_error", b""), (b"start", b"")],
                                            [b"orders_main"], b"shop", b"shop/orders"))
    put(root, "prgs/orders.prf", prf)

    # monthly: a batch program.
    P = b"monthly"
    prf = [b"<?php"] + view_fn(P, b"orders", b"orders", b"o", [b"id", b"total"])
    prf += act_fn(P, b"run", [b'exe("sum_up", True, "")', b"alert(monthly_exp_1(), 1)"])
    prf += act_fn(P, b"sum_up", [b'set("orders", "total", monthly_exp_2())'])
    prf += exp_fn(P, 1, b"'Totals done'")
    prf += exp_fn(P, 2, b"0")
    prf.append(b"?>")
    put(root, "prgs/monthly.prg", prg_script(P, b"run", [(b"orders", b"0")], [(b"run", b""), (b"sum_up", b"")],
                                             (), b"shop", b"shop/reports"))
    put(root, "prgs/monthly.prf", prf)

    P = b"_q7viewmodels"
    put(root, "prgs/_q7viewmodels.prg", prg_script(P, b"", [(b"vm_customer", b"0")], []))
    put(root, "prgs/_q7viewmodels.prf", [b"<?php", b"", b"?>"])
    put(root, "prgs/view_repository.inc", [b"<?php"] + view_fn(P, b"vm_customer", b"customers", b"c",
                                                                [b"id", b"name"], page_rows=False) + [b"?>"])


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_demo.py <build dir>")
    tool = os.path.join(sys.argv[1], "tests", "roundtrip")
    with tempfile.TemporaryDirectory() as tmp:
        draft = os.path.join(tmp, "demo")
        out = os.path.join(tmp, "out")
        drafts(draft)
        os.makedirs(out)
        # Every program of the list, the shared ones too.
        subprocess.run([tool, os.path.join(draft, "htdocs", "demo.php"), DEV, out], check=True)
        for entry in os.listdir(HERE):
            if entry not in (os.path.basename(__file__), "README.md"):
                p = os.path.join(HERE, entry)
                shutil.rmtree(p) if os.path.isdir(p) else os.remove(p)
        for dirpath, _, files in os.walk(out):
            for name in files:
                rel = os.path.relpath(os.path.join(dirpath, name), out)
                os.makedirs(os.path.dirname(os.path.join(HERE, rel)), exist_ok=True)
                shutil.copyfile(os.path.join(dirpath, name), os.path.join(HERE, rel))
        # The shared copy of the checked-out program is the same pair; the
        # view models' placeholder is the bootstrap's.
        for ext in (".prg", ".prf"):
            shutil.copyfile(os.path.join(HERE, "prgs", DEV, "customers" + ext),
                            os.path.join(HERE, "prgs", "customers" + ext))
        shutil.copyfile(os.path.join(draft, "prgs", "_q7viewmodels.prf"),
                        os.path.join(HERE, "prgs", "_q7viewmodels.prf"))


if __name__ == "__main__":
    main()
