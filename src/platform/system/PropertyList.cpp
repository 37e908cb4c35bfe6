#include "platform/system/PropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QScopeGuard>

#include <plist/plist.h>

#include <algorithm>
#include <clocale>
#include <limits>
#include <vector>

namespace {

constexpr int maximumDepth = 200;
constexpr qint64 secondsFrom1970To2001 = 978'307'200;

template <typename Type>
using Allocated = std::unique_ptr<Type, decltype([](void* memory) { std::free(memory); })>;
using Node = std::unique_ptr<void, decltype(&plist_free)>;

/// The library reads and writes real numbers by the thread's locale.
auto useNeutralLocale()
{
    static const locale_t neutral = newlocale(LC_ALL_MASK, "C", nullptr);
    return qScopeGuard([previous = uselocale(neutral)] { uselocale(previous); });
}

bool isInteger(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

bool isReal(const QVariant& value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

bool isNumber(const QVariant& value)
{
    return isInteger(value) || isReal(value) || value.typeId() == QMetaType::Bool;
}

bool isList(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

template <typename Value>
Value scalar(plist_t node, void (*get)(plist_t, Value*))
{
    Value value{};
    get(node, &value);
    return value;
}

QVariant fromNode(plist_t node, int depth);

QVariantList listFromNode(plist_t node, int depth)
{
    QVariantList list;
    for (std::uint32_t index = 0; index < plist_array_get_size(node); ++index)
        if (QVariant item = fromNode(plist_array_get_item(node, index), depth); item.isValid())
            list.append(std::move(item));
    return list;
}

QVariantMap mapFromNode(plist_t node, int depth)
{
    QVariantMap map;
    const Allocated<void> iterator(scalar(node, plist_dict_new_iter));
    for (;;) {
        char* key = nullptr;
        plist_t child = nullptr;
        plist_dict_next_item(node, iterator.get(), &key, &child);
        const Allocated<char> ownedKey(key);
        if (!child)
            return map;
        if (const QVariant item = fromNode(child, depth); item.isValid())
            map.insert(QString::fromUtf8(key), item);
    }
}

QVariant fromNode(plist_t node, int depth)
{
    if (depth > maximumDepth)
        return {};

    std::uint64_t length = 0;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: return bool(scalar(node, plist_get_bool_val));
    case PLIST_UINT: return qlonglong(scalar(node, plist_get_uint_val));
    case PLIST_REAL: return scalar(node, plist_get_real_val);
    case PLIST_STRING: return QString::fromUtf8(plist_get_string_ptr(node, nullptr));
    case PLIST_DATA: {
        const char* bytes = plist_get_data_ptr(node, &length);
        return QByteArray(bytes, qsizetype(length));
    }
    case PLIST_DATE: {
        std::int32_t seconds = 0;
        std::int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        return QDateTime::fromSecsSinceEpoch(seconds + secondsFrom1970To2001, Qt::UTC);
    }
    case PLIST_ARRAY: return listFromNode(node, depth + 1);
    case PLIST_DICT: return mapFromNode(node, depth + 1);
    default: return {};
    }
}

/// Whether the binary form holds a text with a NUL in it. The library stops the process on such a
/// dictionary key, so the list counts as damaged. Whatever does not add up here is left to the library.
bool holdsTextWithNul(const QByteArray& data)
{
    constexpr qsizetype trailerBytes = 32;
    // The library takes no more than 4 GB either.
    if (!data.startsWith("bplist") || data.size() < 8 + trailerBytes
        || data.size() > std::numeric_limits<std::uint32_t>::max())
        return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.constData());
    const auto size = std::uint64_t(data.size());
    const auto number = [&](std::uint64_t at, std::uint64_t width) -> std::optional<std::uint64_t> {
        if (width < 1 || width > 8 || at > size - width)
            return std::nullopt;
        std::uint64_t value = 0;
        for (std::uint64_t index = 0; index < width; ++index)
            value = value << 8 | bytes[at + index];
        return value;
    };
    // Many entries may point into one long text, so each look is a difference of counts: of NUL bytes
    // before a place, and of NUL pairs before it at places of the same parity.
    std::vector<std::uint32_t> nulsBefore(size + 1);
    std::vector<std::uint32_t> nulPairsBefore(size + 2);
    for (std::uint64_t at = 0; at < size; ++at) {
        nulsBefore[at + 1] = nulsBefore[at] + (bytes[at] == 0);
        const bool pair = at + 1 < size && bytes[at] == 0 && bytes[at + 1] == 0;
        nulPairsBefore[at + 2] = nulPairsBefore[at] + pair;
    }
    const std::uint64_t trailer = size - trailerBytes;
    const std::uint64_t offsetBytes = bytes[trailer + 6];
    const std::uint64_t objects = std::min(*number(trailer + 8, 8), size);
    const std::uint64_t table = *number(trailer + 24, 8);
    if (table > size)
        return false;
    for (std::uint64_t object = 0; object < objects; ++object) {
        const auto start = number(table + object * offsetBytes, offsetBytes);
        if (!start || *start >= size)
            continue;
        // Texts are ASCII (0x5n) or UTF-16 (0x6n); a length of 15 or more follows as an integer (0x1n).
        const int kind = bytes[*start] >> 4;
        if (kind != 5 && kind != 6)
            continue;
        std::uint64_t length = bytes[*start] & 0xF;
        std::uint64_t first = *start + 1;
        if (length == 0xF) {
            if (first >= size || bytes[first] >> 4 != 1)
                continue;
            const std::uint64_t width = std::uint64_t(1) << (bytes[first] & 0xF);
            const auto counted = number(first + 1, width);
            if (!counted)
                continue;
            length = *counted;
            first += 1 + width;
        }
        if (kind == 5 && first <= size && length <= size - first
            && nulsBefore[first + length] != nulsBefore[first])
            return true;
        if (kind == 6 && first <= size && length <= (size - first) / 2
            && nulPairsBefore[first + 2 * length] != nulPairsBefore[first])
            return true;
    }
    return false;
}

plist_t toNode(const QVariant& value)
{
    if (isInteger(value))
        return plist_new_uint(std::uint64_t(value.toLongLong()));
    if (isReal(value))
        return plist_new_real(value.toDouble());
    if (isList(value)) {
        plist_t array = plist_new_array();
        for (const QVariant& item : value.toList())
            if (plist_t child = toNode(item))
                plist_array_append_item(array, child);
        return array;
    }

    switch (value.typeId()) {
    case QMetaType::Bool: return plist_new_bool(value.toBool());
    case QMetaType::QString: return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), std::uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime:
        return plist_new_date(std::int32_t(value.toDateTime().toSecsSinceEpoch() - secondsFrom1970To2001), 0);
    case QMetaType::QVariantMap: {
        plist_t dictionary = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (const auto& [key, item] : map.asKeyValueRange())
            if (plist_t child = toNode(item))
                plist_dict_set_item(dictionary, key.toUtf8().constData(), child);
        return dictionary;
    }
    default: return nullptr;
    }
}

} // namespace

std::optional<QVariant> parsePropertyList(const QByteArray& data)
{
    if (holdsTextWithNul(data))
        return std::nullopt;
    const auto locale = useNeutralLocale();
    plist_t root = nullptr;
    plist_from_memory(data.constData(), std::uint32_t(data.size()), &root);
    const Node owner(root, plist_free);

    const QVariant list = root ? fromNode(root, 0) : QVariant();
    return list.isValid() ? std::optional(list) : std::nullopt;
}

std::optional<QVariant> readPropertyList(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? parsePropertyList(file.readAll()) : std::nullopt;
}

QByteArray serializePropertyList(const QVariant& list)
{
    const auto locale = useNeutralLocale();
    const Node root(toNode(list), plist_free);
    if (!root)
        return {};

    char* text = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root.get(), &text, &length);
    const Allocated<char> owner(text);
    return QByteArray(text, length);
}

bool equalPropertyLists(const QVariant& left, const QVariant& right)
{
    if (isNumber(left) && isNumber(right))
        return isReal(left) || isReal(right) ? left.toDouble() == right.toDouble()
                                             : left.toLongLong() == right.toLongLong();
    if (isList(left) && isList(right))
        return std::ranges::equal(left.toList(), right.toList(), equalPropertyLists);
    if (left.typeId() != right.typeId())
        return false;
    if (left.typeId() != QMetaType::QVariantMap)
        return left == right;

    const QVariantMap leftMap = left.toMap();
    const QVariantMap rightMap = right.toMap();
    return leftMap.keys() == rightMap.keys() && equalPropertyLists(leftMap.values(), rightMap.values());
}
