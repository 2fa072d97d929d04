// Form reader over arbitrary bytes: a read either succeeds or fails with a
// ScriptError that leaves the rows untouched; rows read carry the program, the
// form and consecutive tab orders; and for scripts whose names are plain
// identifiers, writing and reading again settles: the text written a second
// time is written unchanged from then on.
#include "fuzz_check.h"

#include "platform/text.h"
#include "repository/program/form_defs.h"
#include "repository/program/form_script_codec.h"
#include "repository/program/form_script_reader.h"
#include "repository/program/form_script_writer.h"
#include "repository/tables/schema.h"
#include "repository/text/script_text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace kv;
using namespace kv::forms;

using kvfuzz::plainName;
#define check KV_FUZZ_CHECK

static bool hasLineEnd(const std::vector<QVariantList> &rows)
{
    for (const QVariantList &r : rows)
        for (const QVariant &v : r)
            if (v.typeId() == QMetaType::QString) {
                const QString s = v.toString();
                if (s.contains(u'\r') || s.contains(u'\n'))
                    return true;
            }
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ColumnMap fc(*findTableSchema(QStringLiteral("t_form")));
    static const ColumnMap cc(*findTableSchema(QStringLiteral("t_controlliform")));
    const QString P = QStringLiteral("P");
    const QString text = toCrLf(decodeAnsi(QByteArray(reinterpret_cast<const char *>(data), int(size))));
    const ScriptIndex ix(text);

    // The forms are those whose functions the text holds (plus one that may be
    // missing), so that the control lines get read.
    std::vector<QVariantList> forms;
    const QString prefix = P + kSection + kSection;
    int pos = 0;
    QStringList seen;   // form names are unique, and functions are found case-insensitively
    for (const ScriptFunction &f : ix.functions()) {
        if (!f.name.startsWith(prefix) || !f.name.endsWith(QLatin1String("_form_def")))
            continue;
        if (seen.contains(f.name.toLower()))
            continue;
        seen.append(f.name.toLower());
        QVariantList row = fc.blankRow();
        row[fc.index(QStringLiteral("prg"))] = P;
        row[fc.index(QStringLiteral("nomeform"))] =
            f.name.mid(prefix.size(), f.name.size() - prefix.size() - 9);
        row[fc.index(QStringLiteral("posizione"))] = ++pos;
        if (pos == 2)
            row[fc.index(QStringLiteral("parentform"))] = QStringLiteral("x");
        forms.push_back(row);
    }
    if (size > 0 && data[0] == 'M') {
        QVariantList row = fc.blankRow();
        row[fc.index(QStringLiteral("nomeform"))] = QStringLiteral("missing");
        forms.push_back(row);
    }

    const std::vector<QVariantList> declared = forms;
    std::vector<QVariantList> controls;
    try {
        readFormFunctions(ix, {P, QStringLiteral("f.prf")}, fc, forms, cc, controls);
    } catch (const ScriptError &e) {
        check(forms == declared && controls.empty());
        check(!e.message().isEmpty());
        return 0;
    }
    check(forms.size() == declared.size());
    const int cForm = cc.index(QStringLiteral("nomeform")), cTab = cc.index(QStringLiteral("taborder"));
    QString lastForm;
    int expectTab = 0;
    bool plain = true;
    for (const QVariantList &r : controls) {
        check(r.size() == cc.count());
        check(textOf(r, cc.index(QStringLiteral("prg"))) == P);
        if (textOf(r, cForm) != lastForm) {
            lastForm = textOf(r, cForm);
            expectTab = 0;
        }
        check(intOf(r, cTab) == expectTab++);
        plain = plain && plainName(textOf(r, cc.index(QStringLiteral("nomecontrollo"))))
                && plainName(textOf(r, cc.index(QStringLiteral("parent"))));
    }
    for (const QVariantList &f : forms)
        plain = plain && plainName(textOf(f, fc.index(QStringLiteral("nomeform"))));

    QStringList first;
    try {
        appendFormFunctions(first, fc, forms, cc, controls, {P, QString()});
    } catch (const ScriptError &) {
        return 0;   // a value the writer refuses (a file target that is no number)
    }
    if (!plain || hasLineEnd(forms) || hasLineEnd(controls))
        return 0;
    // Values that the scripts cannot carry settle after one more cycle (an
    // empty list-box row count is written as a call without argument, which
    // reads back "True"); from then on the text stays the same.
    auto cycle = [&](const QStringList &lines) {
        const QString written = lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
        // The forms as the first read left them: a name longer than its
        // column was cut there, and the writer wrote the cut name.
        std::vector<QVariantList> f2 = forms, c2;
        readFormFunctions(ScriptIndex(written), {P, QStringLiteral("f.prf")}, fc, f2, cc, c2);
        QStringList out;
        appendFormFunctions(out, fc, f2, cc, c2, {P, QString()});
        return out;
    };
    const QStringList second = cycle(first);
    const QStringList third = cycle(second);
    if (third != second)
        for (qsizetype i = 0; i < std::min(second.size(), third.size()); ++i)
            if (second[i] != third[i]) {
                fprintf(stderr, "second: %s\nthird:  %s\n", qPrintable(second[i]), qPrintable(third[i]));
                break;
            }
    check(third == second);
    return 0;
}
