// Names of the functions and views the program scripts define.
#include "repository/text/script_text.h"

#include "platform/text.h"

namespace kv {

// --- names --------------------------------------------------------------------

namespace {
// Unlike isNameCh in script_scan.h, this refuses '$', so a name checked here can't carry the
// variable sign.
inline bool nameChar(char16_t u)
{
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u >= 0x80;
}
} // namespace

// A leading digit is accepted: "9a" passes here but fails isPhpName, which adds the check on the
// first character.
bool isPhpNameTail(QStringView name)
{
    if (name.isEmpty())
        return false;
    bool high = false;
    for (QChar c : name) {
        if (!nameChar(c.unicode()))
            return false;
        // Remembered so that a pure ASCII name needs neither the QString copy nor the code page
        // check below.
        high = high || c.unicode() >= 0x80;
    }
    // A character the code page has no byte for would be written as '?'.
    return !high || isAnsiEncodable(name.toString());
}

bool isPhpName(QStringView name)
{
    // isPhpNameTail refuses an empty name, and it must stay first because name[0] has no value to
    // read then.
    return isPhpNameTail(name) && !(name[0] >= u'0' && name[0] <= u'9');
}

QString programVarsView()
{
    return QStringLiteral("prg") + kSection + QLatin1Char('_') + kSection + QStringLiteral("var");
}

QString sessionView() { return QStringLiteral("_q7SESSION"); }

// Program "P", object "V" and suffix "_def" give "P", two kSection characters, then "V_def".
static QString defName(const QString &program, const QString &object, const char *suffix)
{
    return program + kSection + kSection + object + QLatin1String(suffix);
}

QString viewDefName(const QString &program, const QString &object) { return defName(program, object, "_def"); }
QString protocolDefName(const QString &program, const QString &p) { return defName(program, p, "_protocollo_def"); }
QString actionDefName(const QString &program, const QString &a) { return defName(program, a, "_act"); }
QString formDefName(const QString &program, const QString &f) { return defName(program, f, "_form_def"); }

QString expressionFunctionName(const QString &program, int number)
{
    return program + QStringLiteral("_exp_") + QString::number(number);
}

QString expressionCall(const QString &program, int number)
{
    // Zero and negative numbers stand for no expression; decodifica_css turns the "null" back into
    // an empty value.
    if (number <= 0)
        return QStringLiteral("null");
    return expressionFunctionName(program, number) + QStringLiteral("()");
}

} // namespace kv
