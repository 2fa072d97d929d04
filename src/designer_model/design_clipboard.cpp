/*
 * Turns the rows of copied controls into JSON and back, and carries out copy, paste and delete on
 * a form. Copying takes the rows from the document and encodes them together with the column
 * names. Pasting runs the other way: decoding checks the whole text first, and only then do the
 * rows reach the document, which makes the controls. Both directions use the document's control
 * columns, so a document must be loaded before either is called.
 */
#include "designer_model/design_clipboard.h"

#include "designer_model/new_control.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace kv::design {

namespace {

const QString kFormat = QStringLiteral("kvstudio-controls");
// The row count is compared with this before any row is converted.
constexpr int kMaxRows = 5000;

// JSON has one number type, so whole numbers leave as doubles; decodeClipboard tests that they are
// still whole when they return.
QJsonValue toJson(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QJsonValue::Null;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return double(v.toLongLong());
    case QMetaType::Double: return v.toDouble();
    default: return v.toString();
    }
}

} // namespace

// The column names travel with the rows so that decoding can match by name instead of position. A
// row shorter than the column list is filled up with nulls, which keeps each array as long as the
// list of columns.
QByteArray encodeClipboard(const forms::ColumnMap &columns, const std::vector<QVariantList> &rows)
{
    QJsonArray cols;
    for (int c = 0; c < columns.count(); ++c)
        cols.append(columns.name(c));
    QJsonArray out;
    for (const QVariantList &r : rows) {
        QJsonArray a;
        for (int c = 0; c < columns.count(); ++c)
            a.append(toJson(r.value(c)));
        out.append(a);
    }
    QJsonObject o;
    o.insert(QStringLiteral("format"), kFormat);
    o.insert(QStringLiteral("columns"), cols);
    o.insert(QStringLiteral("rows"), out);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// All or nothing: the first bad value rejects the whole text, so a caller never gets part of a
// selection.
std::optional<std::vector<QVariantList>> decodeClipboard(const QByteArray &data,
                                                         const forms::ColumnMap &columns)
{
    QJsonParseError err;
    const QJsonDocument d = QJsonDocument::fromJson(data, &err);
    if (err.error != QJsonParseError::NoError || !d.isObject())
        return std::nullopt;
    const QJsonObject o = d.object();
    if (o.value(QStringLiteral("format")).toString() != kFormat)
        return std::nullopt;
    const QJsonArray cols = o.value(QStringLiteral("columns")).toArray();
    const QJsonArray rows = o.value(QStringLiteral("rows")).toArray();
    if (rows.size() > kMaxRows || cols.size() > 1000)
        return std::nullopt;
    // Where each given column goes (-1: not ours, ignored); a column twice is refused.
    std::vector<int> target;
    std::vector<bool> seen(size_t(columns.count()), false);
    for (const QJsonValue &c : cols) {
        if (!c.isString())
            return std::nullopt;
        const int t = columns.find(c.toString());
        if (t >= 0) {
            if (seen[size_t(t)])
                return std::nullopt;
            seen[size_t(t)] = true;
        }
        target.push_back(t);
    }
    // The blank row has two uses: it supplies the value of columns the data does not mention, and
    // its value types decide how each given value is checked.
    const QVariantList blank = columns.blankRow();
    std::vector<QVariantList> out;
    for (const QJsonValue &rv : rows) {
        if (!rv.isArray())
            return std::nullopt;
        const QJsonArray a = rv.toArray();
        // The lengths must agree because target is indexed by the position in the row.
        if (a.size() != qsizetype(target.size()))
            return std::nullopt;
        QVariantList r = blank;
        for (qsizetype i = 0; i < a.size(); ++i) {
            const int t = target[size_t(i)];
            if (t < 0)
                continue;
            const QJsonValue v = a.at(i);
            const QVariant b = blank.value(t);
            // A null is accepted for a column of any type and clears the default taken from the
            // blank row.
            if (v.isNull()) {
                r[t] = QVariant();
                continue;
            }
            const int type = b.typeId();
            if (columns.isText(t) || type == QMetaType::QString || type == QMetaType::UnknownType) {
                if (!v.isString())
                    return std::nullopt;
                const QString s = v.toString();
                // A column without a width still has the general limit of 100000.
                if ((columns.width(t) > 0 && s.size() > columns.width(t)) || s.size() > 100000)
                    return std::nullopt;
                r[t] = s;
            } else if (type == QMetaType::Bool) {
                if (!v.isBool())
                    return std::nullopt;
                r[t] = v.toBool();
            } else if (type == QMetaType::Int || type == QMetaType::LongLong) {
                if (!v.isDouble())
                    return std::nullopt;
                const double x = v.toDouble();
                // So 12.0 passes, while 3.5 and 3000000000 are refused; the range test comes
                // before the conversion to int, which would be undefined outside it.
                if (!std::isfinite(x) || x != std::floor(x) || std::fabs(x) > 2147483647.0)
                    return std::nullopt;
                r[t] = int(x);
            } else {
                return std::nullopt;
            }
        }
        out.push_back(std::move(r));
    }
    return out;
}

QString clipboardText(const forms::ColumnMap &columns, const std::vector<QVariantList> &rows)
{
    const int cName = columns.index(QStringLiteral("nomecontrollo"));
    const int cType = columns.index(QStringLiteral("tipo"));
    QString s;
    for (const QVariantList &r : rows)
        s += r.value(cName).toString() + QLatin1Char('\t') + r.value(cType).toString() + QLatin1Char('\n');
    return s;
}

// A null container passes through unchanged, and pasteRows then makes nothing.
ControlNode *pasteContainer(ControlNode *container)
{
    if (container && container->kind == Kind::Flowbox)
        if (ControlNode *f = pageFrame(container, container->intProperty(QStringLiteral("TabIndex"))))
            return f;
    return container;
}

QByteArray copySelection(const DesignDocument &doc, const FormDesign &form,
                         const std::vector<ControlNode *> &sel)
{
    return encodeClipboard(doc.controlColumns(), doc.selectionRows(form, sel));
}

std::vector<ControlNode *> pasteClipboard(DesignDocument &doc, FormDesign &form, ControlNode *container,
                                          const QByteArray &data)
{
    auto rows = decodeClipboard(data, doc.controlColumns());
    if (!rows)
        return {};
    return doc.pasteRows(form, pasteContainer(container), std::move(*rows));
}

void deleteSelection(FormDesign &form, const std::vector<ControlNode *> &sel)
{
    // Collect first, delete afterwards: removeControl destroys the whole subtree, so with a group
    // box and its edit both selected, the edit's pointer would dangle once the box is gone. Only
    // the box enters this list.
    std::vector<ControlNode *> top;
    for (ControlNode *n : sel) {
        if (!n || n->isStage)
            continue;
        bool inside = false;
        for (const ControlNode *p = n->parent; p; p = p->parent)
            inside = inside || std::find(sel.begin(), sel.end(), p) != sel.end();
        if (!inside)
            top.push_back(n);
    }
    for (ControlNode *n : top)
        form.removeControl(n);
}

} // namespace kv::design
