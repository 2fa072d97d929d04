// The rules of actions and their operations of every kind, of the I/O
// resources and of the protocol lines.
#include "checker/rule_steps.h"
#include "rule_fixture.h"

using namespace kv;
using namespace kvtest;
using T = ProgramTable;

namespace {

// Supplies the rows that the valid references of both tests point to: expression 1, parameter 1
// "p", view "v" with field "f", I/O "out", protocol "prot" and the program file callee.prg.
// Whatever else a test names is missing unless the test adds it.
class ActionRules : public RuleFixture {
protected:
    int line = 0;
    void op(const char *action, const char *kind, const Cells &more = {})
    {
        // Operations are numbered from 1 in the order of the calls, across all actions. The
        // expected texts quote these numbers, so an op() inserted in the middle shifts every later
        // one.
        add(T::Operazioni, withCells({{"azione", L(action)}, {"id", ++line}, {"operazione", L(kind)}}, more));
    }
    void SetUp() override
    {
        expression(1, L("true"));
        add(T::Parametri, {{"id", 1}, {"nome", L("p")}, {"modello", L("m")}});
        add(T::Task, {{"id", 1}, {"nome", L("v")}});
        add(T::Select, {{"idtask", 1}, {"idcampo", 1}, {"con_nome", L("f")}, {"tipo", L("Select")}});
        add(T::InputOutput, {{"nome", L("out")}, {"outputfile", 1}});
        add(T::Report, {{"alias", L("prot")}});
        writeFile(ctx.priv + L("callee.prg"), "<?php");
    }
    // The literal is split because f is a hexadecimal digit: written in one piece, the escape
    // would run on as \x81f.
    const QString ref = B("\x7Fv\x81" "f");
};

TEST_F(ActionRules, EveryKind)
{
    // Only the catch-action of "a" is missing; "b" names "a", which exists, and gives no finding.
    add(T::Azioni, {{"azione", L("a")}, {"fine", L("nothing")}});
    add(T::Azioni, {{"azione", L("b")}, {"fine", L("a")}});
    // Kinds with the condition rule only.
    for (const char *k : {"Close program", "Confirm", "Remark", "Block", "Block end", "Debugger"})
        op("a", k, {{"q7ref", L("anything")}, {"exp1", 99}});
    op("a", "Remark", {{"exp2", 5}});
    op("a", "Recordset", {{"q7ref", B("\x7Fv:Locate")}, {"callparam", L("  ")}});
    op("a", "Recordset", {{"q7ref", B("\x7Fw:Read")}});
    op("a", "Update", {{"q7ref", B("\x7Fv\x81nothing")}, {"exp1", 0}});
    op("a", "Update", {{"q7ref", ref}, {"exp1", 1}});
    op("a", "Return parameter", {{"q7ref", L("2:q")}, {"exp1", 1}});
    op("a", "Return parameter", {{"q7ref", L("1:p")}, {"exp1", 7}});
    // null, NULL and a valid field pass; a field of a missing name and an
    // expression reference to a missing expression do not.
    op("a", "Call program", {{"q7ref", L("callee")},
                             {"callparam", QVariant(L("null\r\nNULL\r\n") + ref + L("\r\n") + B("\x7Fv\x81gone\r\n[q7exp_4]\r\n"))}});
    // One match in another case is the program.
    op("a", "Call program", {{"q7ref", L("Callee")}});
    op("a", "Call program", {{"q7ref", L("[q7exp_1]")}});
    op("a", "Call program", {{"q7ref", L("../callee")}});
    op("a", "Go to", {{"tipologia", L("program")}, {"q7ref", L("gone")}, {"callparam", B("\x7Fv\x81gone")}});
    op("a", "Go to", {{"tipologia", L("url")}, {"exp1", 0}, {"callparam", L("[q7exp_1]")}});
    op("a", "I/O", {{"q7ref", B("\x8Fprot\x90out")}});
    op("a", "I/O", {{"q7ref", B("\x8Fnone\x90nowhere")}});
    op("a", "Message", {{"q7ref", L("box")}, {"exp1", 1}});
    op("a", "Message", {{"q7ref", L("Box")}, {"exp1", 3}});
    op("a", "Set menu", {{"q7ref", L("")}});
    op("a", "Set menu", {{"q7ref", L("main")}});
    op("a", "Set menu", {{"q7ref", L("item")}});
    op("a", "Print", {{"q7ref", L("6:1")}, {"callparam", L("")}});
    op("a", "Print", {{"q7ref", L("1:1")}, {"callparam", L("resource")}});
    op("a", "Execute action", {{"q7ref", L("b:True")}});
    op("a", "Execute action", {{"q7ref", L("b:False")}});
    op("a", "Execute action", {{"q7ref", L("b:0")}});
    op("a", "Execute action", {{"q7ref", L("b")}});
    op("a", "Execute action", {{"q7ref", QVariant(L("B:8:") + B("\x7Fw"))}});
    op("a", "Execute script", {{"exp1", 0}});
    load();
    addApp(*dm.t_menu, {{"id", L("main")}, {"tipo", L("Menu")}, {"posizione", 1}});
    addApp(*dm.t_menu, {{"id", L("item")}, {"tipo", L("Item")}, {"posizione", 2}});
    // The menu grid shows nothing: the look-up sees every item.
    dm.t_menu->setFilter([](const Table &, int) { return false; });
    dm.t_menu->setFiltered(true);
    expectFindings(
        step(check_azioni),
        {{"Action: a. Action \"nothing\" requested as catch-action not found", "action a"},
         {"Action: a Line: 7. Expression \"5\" not found", "action a operation 7"},
         {"Action: a Line: 8. View \"v\": missing parameters in locate.", "action a operation 8"},
         {"Action: a Line: 9. View \"w\" not found.", "action a operation 9"},
         {"Action:a Line: 10. Field \"v :: nothing\" not found.", "action a operation 10"},
         {"Action: a Line: 10. Expression \"0\" not found", "action a operation 10"},
         {"Action: a Line: 12. Parameter \"(2) q\" not found.", "action a operation 12"},
         {"Action: a Line: 13. Expression \"7\" not found", "action a operation 13"},
         {"Action: a Line: 14. Variable \x7Fv\x81gone not found in Call program parameters", "action a operation 14"},
         {"Action: a Line: 14. Expression 4 not found in Call program parameters", "action a operation 14"},
         {"Action: a Line: 17. Program \"../callee\" not found", "action a operation 17"},
         {"Action: a Line: 18. Program \"gone\" not found", "action a operation 18"},
         {"Action: a Line: 18. Variable \x7Fv\x81gone not found in Go to parameters", "action a operation 18"},
         {"Action: a Line: 19. Url expression \"0\" not found", "action a operation 19"},
         {"Action: a Line: 21. I/O resource \"nowhere\" not found", "action a operation 21"},
         {"Action: a Line: 21. Protocol \"none\" not found", "action a operation 21"},
         {"Action: a Line: 22. Wrong media for message.", "action a operation 22"},
         {"Action: a Line: 23. Expression \"3\" not found", "action a operation 23"},
         {"Action: a Line: 26. Menu \"item\" not found", "action a operation 26"},
         {"Action: a Line: 27. Template expression \"6\" not found", "action a operation 27"},
         {"Action: a Line: 27. No resource included in print operation", "action a operation 27"},
         {"Action: a Line: 33. Action \"B\" not found", "action a operation 33"},
         {"Action: a Line: 33. End expression not found", "action a operation 33"},
         {"Action: a Line: 33. View defined in loop \"w\" not found", "action a operation 33"},
         {"Action: a Line: 34. Expression not found", "action a operation 34"}});
}

TEST_F(ActionRules, ResourcesAndProtocols)
{
    add(T::InputOutput, {{"nome", L("zero")}, {"outputfile", 0}});
    // The cell is left null, which is reported with an empty number, unlike the 0 above.
    add(T::InputOutput, {{"nome", L("empty")}});
    add(T::InputOutput, {{"nome", L("bad")}, {"outputfile", 9}});
    add(T::Reportfield, {{"nomereport", L("prot")}, {"id", 1}, {"campo", ref}, {"model", L("m")}});
    add(T::Reportfield, {{"nomereport", L("prot")}, {"id", 2}, {"campo", B("\x7Fv\x81gone")}, {"model", L("")}});
    add(T::Reportfield, {{"nomereport", L("prot")}, {"id", 3}, {"campo", L("")}, {"model", L("nomodel")}});
    load();
    addApp(*dm.t_modelli, {{"idmodello", L("m")}});
    expectFindings(step(check_io), {{"I/O: Expression \"0\" not found on I/O \"zero\"", "io zero"},
                                    {"I/O: Expression \"\" not found on I/O \"empty\"", "io empty"},
                                    {"I/O: Expression \"9\" not found on I/O \"bad\"", "io bad"}});
    expectFindings(step(check_protocol),
                   {{"Protocol \"prot\": Field not found in line \"2\"", "protocol prot line 2"},
                    {"Protocol \"prot\": Field not found in line \"3\"", "protocol prot line 3"},
                    {"Protocol \"prot\": Model not found in line \"3\"", "protocol prot line 3"}});
}

} // namespace
