/*
 * Answers whether the names and numbers a program mentions refer to something that exists. The
 * constructor copies the relevant repository columns into sets and hashes, and the tests work on
 * those copies, so an object describes the repository as it was at construction and a new one is
 * needed once rows change. Expression references inside keys, CSS values and program names are cut
 * down to their number and handed to errexp. Only errprgname goes to the disk, and it keeps its
 * answers in programFaulty.
 */
#include "checker/reference_tests.h"

#include "checker/table_read.h"
#include "platform/file_util.h"
#include "platform/text.h"
#include "repository/tables/dm_form.h"
#include "repository/text/script_text.h"


namespace kv {

namespace {

const QString kExpRef = QStringLiteral("[q7exp_");

// A null goes in as the empty text, so a test that must reject an empty value, such as errmodello,
// has to check for it before the look-up.
QSet<QString> textSet(const Table &t, const char *column)
{
    QSet<QString> out;
    const ColumnRead c(t, column);
    for (int r : t.allRowsInOrder())
        out.insert(c.text(r));
    return out;
}

// Nulls are left out because ColumnRead::integer reads them as 0, which would put a number in the
// set that no row holds.
QSet<int> intSet(const Table &t, const char *column)
{
    QSet<int> out;
    const ColumnRead c(t, column);
    for (int r : t.allRowsInOrder())
        if (!c.isNull(r))
            out.insert(c.integer(r));
    return out;
}

// id_tabella -> the texts of a detail table of t_tabelle.
QHash<int, QSet<QString>> byTable(const Table &t, const char *column)
{
    QHash<int, QSet<QString>> out;
    const ColumnRead id(t, "id_tabella"), c(t, column);
    for (int r : t.allRowsInOrder())
        out[id.integer(r)].insert(c.text(r));
    return out;
}

} // namespace

QStringList splitWords(const QString &text, QChar sep)
{
    return text.split(sep, Qt::SkipEmptyParts);
}

bool canonicalInt(const QString &text, int &out)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    // Printing the number back refuses other spellings: "007" converts to 7, prints as "7" and
    // fails. Text too large for an int already fails in toInt, and out is written only on success.
    if (!ok || QString::number(v) != text)
        return false;
    out = v;
    return true;
}

QString ReferenceTests::secondWordNumber(const QString &text)
{
    // value(1) gives an empty text when there is no second word and chop leaves it empty, so
    // errexp then sees no expression at all.
    QString w = splitWords(text, QLatin1Char('_')).value(1);
    w.chop(1);
    return w;
}

// inputs is moved into in, so the body must read the class list from in and not from the
// parameter.
ReferenceTests::ReferenceTests(const Tdm_form &dm, ReferenceInputs inputs) : in(std::move(inputs))
{
    expressions = intSet(*dm.t_espressioni, "idexp");
    parameters = intSet(*dm.t_parametri, "id");
    actions = textSet(*dm.t_azioni, "azione");
    views = textSet(*dm.t_task, "nome");
    models = textSet(*dm.t_modelli, "idmodello");
    programVars = textSet(*dm.t_variabili_prg, "alias");
    appVars = textSet(*dm.t_variabili_app, "alias");
    ios = textSet(*dm.t_input_output, "nome");
    protocols = textSet(*dm.t_report, "alias");
    for (const QString &c : in.cssClasses)
        cssLower.insert(c.toLower());

    const Table &menu = *dm.t_menu;
    const ColumnRead menuId(menu, "id"), menuKind(menu, "tipo");
    // Rows of another tipo never satisfy errmenu, even when their id matches.
    for (int r : menu.allRowsInOrder())
        if (menuKind.text(r) == QLatin1String("Menu"))
            menus.insert(menuId.text(r));

    const ColumnRead tName(*dm.t_tabelle, "Nome"), tId(*dm.t_tabelle, "Id");
    // The first table definition of a name counts: walked from the last,
    // each insert replacing the one after it.
    const std::vector<int> tableRows = dm.t_tabelle->allRowsInOrder();
    for (auto it = tableRows.rbegin(); it != tableRows.rend(); ++it)
        tables.insert(tName.text(*it), tId.integer(*it));
    // Fields and keys are filed under the table's id, so a test by table name goes through tables
    // first and then into these.
    fields = byTable(*dm.t_campi, "nomecampo");
    uniqueKeys = byTable(*dm.t_indicitesta, "nomekey");
    otherKeys = byTable(*dm.t_indicitestanu, "nomekey");

    // t_select gives its view by id while references give it by name, so the ids are translated
    // here. Views of the same name share one field set, and fields whose idtask matches no view
    // are dropped.
    QHash<int, QString> viewOfId;
    const ColumnRead vId(*dm.t_task, "id"), vName(*dm.t_task, "nome");
    for (int r : dm.t_task->allRowsInOrder())
        viewOfId.insert(vId.integer(r), vName.text(r));
    const ColumnRead sTask(*dm.t_select, "idtask"), sName(*dm.t_select, "con_nome");
    for (int r : dm.t_select->allRowsInOrder()) {
        const auto v = viewOfId.constFind(sTask.integer(r));
        if (v != viewOfId.cend())
            viewFields[*v].insert(sName.text(r));
    }
}

bool ReferenceTests::errexp(const QString &number, bool mandatory) const
{
    // Empty and "0" both mean that no expression is given, which is a fault only where one is
    // mandatory.
    if (number.isEmpty() || number == QLatin1String("0"))
        return mandatory;
    int n = 0;
    if (!canonicalInt(number, n))
        return true;
    return !expressions.contains(n);
}

bool ReferenceTests::errazione(const QString &action, bool mandatory) const
{
    if (action.isEmpty())
        return mandatory;
    return !actions.contains(action);
}

bool ReferenceTests::errview(const QString &view) const
{
    QString v = view;
    v.remove(kFieldRefMark);
    // These two views are accepted without a row in t_task; fieldExists looks their fields up
    // among the variables.
    if (v == sessionView() || v == programVarsView())
        return false;
    return !views.contains(v);
}

bool ReferenceTests::errtabella(const QString &table) const
{
    return table.isEmpty() || !tables.contains(table);
}

int ReferenceTests::tableId(const QString &table, bool *found) const
{
    const auto it = tables.constFind(table);
    *found = it != tables.cend();
    // The 0 alone does not tell a missing table, since a null Id also reads as 0; callers must
    // look at found.
    return *found ? *it : 0;
}

bool ReferenceTests::errchiave(const QString &table, const QString &key) const
{
    if (key.contains(kExpRef)) {
        // The head "[q7exp_" is seven characters long, so "[q7exp_12]" gives "12]" and then "12".
        // The number is mandatory here: "[q7exp_0]" is faulty as a key, while errcss lets it pass.
        QString n = key.mid(7, 8).trimmed();
        n.chop(1);
        return errexp(n, true);
    }
    bool found = false;
    const int id = tableId(table, &found);
    if (!found)
        return false;
    if (uniqueKeys.value(id).contains(key))
        return false;
    return !otherKeys.value(id).contains(key);
}

bool ReferenceTests::errcampo(const QString &table, const QString &field) const
{
    bool found = false;
    const int id = tableId(table, &found);
    if (!found)
        return false;
    return !fields.value(id).contains(field);
}

bool ReferenceTests::errmodello(const QString &model) const
{
    return model.isEmpty() || !models.contains(model);
}

bool ReferenceTests::errcss(const QString &value) const
{
    if (value.isEmpty())
        return false;
    // Plain class names are compared in lower case, the form in which cssLower holds them.
    if (!value.startsWith(kExpRef))
        return missingSheet.isEmpty() && !cssLower.contains(value.toLower());
    return errexp(secondWordNumber(value), false);
}

bool ReferenceTests::fieldExists(const QString &reference, const QString &view, const QString &field) const
{
    if (reference.contains(sessionView()))
        return appVars.contains(field);
    if (reference.contains(programVarsView()))
        return programVars.contains(field);
    return viewFields.value(view).contains(field);
}

bool ReferenceTests::errctrlref(const QString &reference) const
{
    if (reference.isEmpty())
        return true;
    const qsizetype sep = reference.indexOf(kFieldSepMark);
    const QString head = sep < 0 ? reference : reference.left(sep);
    const qsizetype mark = head.indexOf(kFieldRefMark);
    // The name begins after the mark and whatever precedes the mark is ignored. Without a
    // separator or a mark the view is empty, and errview judges the empty name.
    const QString view = sep < 0 || mark < 0 ? QString() : head.mid(mark + 1);
    if (errview(view))
        return true;
    const QString field = sep < 0 ? QString() : reference.mid(sep + 1).left(200).trimmed();
    return !fieldExists(reference, view, field);
}

bool ReferenceTests::check_field(const QString &reference) const
{
    const QStringList parts = splitWords(reference, kFieldSepMark);
    // The first character is dropped whatever it is, where errctrlref searches for the mark. A
    // second separator also ends the field here, while errctrlref keeps the rest of the text as
    // the field.
    const QString view = parts.value(0).mid(1, 100).trimmed();
    const QString field = parts.value(1);
    if (errview(view))
        return false;
    return fieldExists(reference, view, field);
}

bool ReferenceTests::check_q7expvalore(const QString &call) const
{
    const qsizetype open = call.indexOf(QLatin1Char('('));
    QString args = (open < 0 ? QString() : call.mid(open + 1)).trimmed();
    for (const QChar c : {QChar(u'('), QChar(u')'), QChar(u'\''), QChar(u'"')})
        args.remove(c);
    // From f('V','F') the text V,F is left, which is rebuilt as a reference to field F of view V
    // so that errctrlref can judge it. A missing argument becomes an empty name.
    const QStringList items = splitWords(args, QLatin1Char(','));
    return errctrlref(QString(kFieldRefMark) + items.value(0) + kFieldSepMark + items.value(1));
}

bool ReferenceTests::err_q7par(const QString &number) const
{
    bool ok = false;
    // Surrounding blanks and leading zeros are accepted here, so "07" finds parameter 7, whereas
    // hasParameter refuses that spelling.
    const int n = number.trimmed().toInt(&ok);
    if (!ok || n == 0)
        return true;
    return !parameters.contains(n);
}

bool ReferenceTests::errprgname(const QString &program) const
{
    if (program.isEmpty())
        return true;
    if (program.contains(kExpRef))
        return errexp(secondWordNumber(program), false);
    // A name that would leave the program folders names no program.
    if (program.contains(QLatin1Char('/')) || program.contains(QLatin1Char('\\'))
        || program.contains(QLatin1String("..")) || program.contains(QChar(0)))
        return true;
    // The folders are read once per name: the run does not change them, and
    // a generated program calls the same few programs many times.
    const auto known = programFaulty.constFind(program);
    if (known != programFaulty.cend())
        return *known;
    const QString file = program + QStringLiteral(".prg");
    // The exact name, else its one case-insensitive match.
    const auto exists = [&file](const QString &dir) {
        return !dir.isEmpty() && !findFileCaseInsensitive(dir, file).isEmpty();
    };
    // One of the two folders holding the file is enough, and an empty folder path counts as not
    // holding it.
    const bool faulty = !exists(in.privateDir) && !exists(in.sharedDir);
    programFaulty.insert(program, faulty);
    return faulty;
}

bool ReferenceTests::hasParameter(const QString &idText) const
{
    int n = 0;
    return canonicalInt(idText, n) && parameters.contains(n);
}

bool ReferenceTests::errio(const QString &name) const { return !ios.contains(name); }
bool ReferenceTests::errprotocol(const QString &alias) const { return !protocols.contains(alias); }
bool ReferenceTests::errmenu(const QString &id) const { return !menus.contains(id); }

} // namespace kv
