#include "framework/core/Strings.h"

#include "platform/system/Bundle.h"

#include <QFile>
#include <QRegularExpression>

namespace {

QString unescaped(const QString& text)
{
    QString result;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] != '\\') {
            result += text[index];
            continue;
        }
        const QChar escaped = text[++index];
        result += escaped == 'n' ? QChar('\n') : escaped == 't' ? QChar('\t') : escaped;
    }
    return result;
}

QHash<QString, QString> readStringTable()
{
    QFile file(resourcePath("strings/en.strings"));
    if (!file.open(QIODevice::ReadOnly))
        return {};

    const QRegularExpression entry(R"re(^\s*"((?:[^"\\]|\\.)*+)"\s*=\s*"((?:[^"\\]|\\.)*+)"\s*;)re",
                                   QRegularExpression::MultilineOption);
    QHash<QString, QString> table;
    for (const auto& match : entry.globalMatch(QString::fromUtf8(file.readAll())))
        table.insert(unescaped(match.captured(1)), unescaped(match.captured(2)));
    return table;
}

/// `style` is a placeholder's flags, width and precision.
QString formatArgument(const QVariant& argument, const QByteArray& style, char conversion)
{
    if (conversion == '@' || conversion == 's')
        return argument.toString();
    if (conversion == 'c')
        return argument.typeId() == QMetaType::LongLong ? QChar(argument.toInt()) : argument.toString();
    if (std::string_view("feEgG").find(conversion) != std::string_view::npos)
        return QString::asprintf(QByteArray('%' + style + conversion).constData(), argument.toDouble());
    return QString::asprintf(QByteArray('%' + style + "ll" + conversion).constData(), argument.toLongLong());
}

} // namespace

QString formatText(const QString& pattern, const QVariantList& arguments)
{
    static const QRegularExpression placeholder(
        R"(%%|%(?:([1-9]\d?)\$)?([-+0#]*\d{0,2}(?:\.\d{1,2})?)[hlqz]{0,2}([@scdiuxXfeEgG]))");

    QString text;
    qsizetype copied = 0;
    qsizetype nextArgument = 0;
    for (const auto& match : placeholder.globalMatch(pattern)) {
        text += pattern.sliced(copied, match.capturedStart() - copied);
        copied = match.capturedEnd();
        if (match.captured() == "%%") {
            text += '%';
            continue;
        }
        const qsizetype index = match.hasCaptured(1) ? match.captured(1).toInt() - 1 : nextArgument++;
        text += index < arguments.size() ? formatArgument(arguments[index], match.captured(2).toLatin1(),
                                                          match.captured(3).at(0).toLatin1())
                                         : match.captured();
    }
    return text + pattern.sliced(copied);
}

QString localized(const QString& key)
{
    // Never destroyed: threads may still ask while the process exits.
    static const auto* table = new QHash(readStringTable());
    return table->value(key, key).replace("Korvane Tarn", "Korvane Vell");
}
