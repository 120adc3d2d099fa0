// The names a table file gives column types and kinds.

#include "TBinaryStreamFormat.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace {

template <typename TEnum> struct TName {
    TEnum Value;
    QStringView Name;
};

// The names files use. Compared exactly: "float" is not "Float". The types of the program's own columns come first,
// so that looking up their names ends early.
constexpr std::array<TName<TFieldType>, 27> TypeNames{{
    {TFieldType::Float, u"Float"},
    {TFieldType::Date, u"Date"},
    {TFieldType::String, u"String"},
    {TFieldType::SmallInt, u"SmallInt"},
    {TFieldType::Integer, u"Integer"},
    {TFieldType::Word, u"Word"},
    {TFieldType::AutoInc, u"AutoInc"},
    {TFieldType::Boolean, u"Boolean"},
    {TFieldType::Currency, u"Currency"},
    {TFieldType::BCD, u"BCD"},
    {TFieldType::LargeInt, u"LargeInt"},
    {TFieldType::Time, u"Time"},
    {TFieldType::DateTime, u"DateTime"},
    {TFieldType::FixedChar, u"FixedChar"},
    {TFieldType::Bytes, u"Bytes"},
    {TFieldType::VarBytes, u"VarBytes"},
    {TFieldType::Blob, u"Blob"},
    {TFieldType::Memo, u"Memo"},
    {TFieldType::Graphic, u"Graphic"},
    {TFieldType::FmtMemo, u"FmtMemo"},
    {TFieldType::ParadoxOle, u"ParadoxOle"},
    {TFieldType::DBaseOle, u"dBaseOle"},
    {TFieldType::TypedBinary, u"TypedBinary"},
    {TFieldType::ADT, u"ADT"},
    {TFieldType::Array, u"Array"},
    {TFieldType::SQLTimeStamp, u"SQLTimeStamp"},
    {TFieldType::FMTBcd, u"FMTBcdField"},
}};

constexpr std::array<TName<TFieldKind>, 5> KindNames{{
    {TFieldKind::Data, u"Data"},
    {TFieldKind::Calculated, u"Calculated"},
    {TFieldKind::Lookup, u"Lookup"},
    {TFieldKind::InternalCalc, u"InternalCalc"},
    {TFieldKind::Aggregate, u"Aggregate"},
}};

// A name from the tables above as a QString that uses the name's own storage: nothing is allocated.
QString NameText(QStringView name) {
    return QString::fromRawData(reinterpret_cast<const QChar*>(name.utf16()), name.size());
}

// Exact match with one of the ASCII names above, in any encoding: a Latin-1 or UTF-8 text equals an ASCII name
// exactly when its bytes are the name's characters, and has as many.
bool SameName(QAnyStringView text, QStringView name) {
    return text.size() == name.size() && text.visit([name](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView>) {
            return view == name;
        } else {
            return std::equal(view.begin(), view.end(), name.begin(),
                              [](auto byte, QChar c) { return static_cast<unsigned char>(byte) == c.unicode(); });
        }
    });
}

// The name of value in names; fallback when it has none.
template <typename TEnum, std::size_t Count>
QString NameOf(const std::array<TName<TEnum>, Count>& names, TEnum value, const QString& fallback) {
    for (const TName<TEnum>& entry : names) {
        if (entry.Value == value) {
            return NameText(entry.Name);
        }
    }
    return fallback;
}

// The value named name exactly; false when names has no such name.
template <typename TEnum, std::size_t Count>
bool ValueOf(const std::array<TName<TEnum>, Count>& names, QAnyStringView name, TEnum& value) {
    for (const TName<TEnum>& entry : names) {
        if (SameName(name, entry.Name)) {
            value = entry.Value;
            return true;
        }
    }
    return false;
}

} // namespace

QString FieldTypeName(TFieldType type) {
    return NameOf(TypeNames, type, QString());
}

bool FieldTypeFromName(QAnyStringView name, TFieldType& type) {
    return ValueOf(TypeNames, name, type);
}

QString FieldKindName(TFieldKind kind) {
    return NameOf(KindNames, kind, QStringLiteral("Data"));
}

bool FieldKindFromName(QAnyStringView name, TFieldKind& kind) {
    return ValueOf(KindNames, name, kind);
}
