// Values and field descriptors of the EDID field tree.
//
// A codec describes each field of a block with an EntryInfo: a getter that
// reads the field from the live block bytes into an ECVariant, an optional
// setter that writes it back, a value kind with behaviour flags, and the
// texts the editor shows. MakeEntryInfo builds one with the defaults.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "edid/ec_label.h"
#include "edid/ec_value_text.h"

// Value kinds, EntryInfo::Flags bits 0-3.
inline constexpr int ECT_NONE = 0;       // no value (structure nodes)
inline constexpr int ECT_INT = 1;        // decimal integer, typed in through ECCollection::ParseNumber
inline constexpr int ECT_FLOAT = 2;      // real number
inline constexpr int ECT_TEXT = 3;       // free text
inline constexpr int ECT_BIT = 4;        // boolean: check box captioned Name + Format
inline constexpr int ECT_LIST = 5;       // one of the Format lines, chosen by index (value Int)
inline constexpr int ECT_GROUP = 6;      // read-only text of name=value lines
inline constexpr int ECT_ACTION = 7;     // status text; "Re-calculate" calls the setter with SetInt(0)
inline constexpr int ECT_HEX = 8;        // integer shown in hexadecimal
inline constexpr int ECT_LIST_TEXT = 9;  // one of the Format lines, chosen by its text (value Text)
inline constexpr int ECT_COMMAND = 10;   // status text; "Set" calls the setter with SetInt(0)
inline constexpr int ECT_KIND_MASK = 0x0F;

// Behaviour flags above the kind.
inline constexpr int ECT_PATH_KEY = 0x10;            // path component is Format instead of Name
inline constexpr int ECT_EVENT_ONLY = 0x20;          // no tree item, no children, never matched by a pattern
inline constexpr int ECT_QUICK_CONFIG = 0x40;        // the editor offers "Quick Config" through ECEntry::QuickConfig
inline constexpr int ECT_RETHINK_ON_DEPEND = 0x100;  // a changed dependency runs Rethink before the node is read
inline constexpr int ECT_REWRITE_ON_DEPEND = 0x200;  // a changed dependency reads, writes back and re-reads the value
inline constexpr int ECT_COMPARE_ON_DEPEND = 0x400;  // after a changed dependency, changed only when the value differs
inline constexpr int ECT_READ_ONLY = 0x1000;         // no editor; a Set from the editor is ignored
inline constexpr int ECT_RETHINK_ON_SET = 0x2000;    // SetValue does not propagate; the editor calls CallRethinkFunction
inline constexpr int ECT_SHOW_CHILDREN = 0x8000;     // the editor lists the children as name=value lines

// Message levels of the library.
inline constexpr int EC_MSG_ERROR = 16;
inline constexpr int EC_MSG_WARNING = 32;
inline constexpr int EC_MSG_INFO = 48;       // no codec sends it
inline constexpr int EC_MSG_CHANGE_LOG = 49; // dependency engine only, for the editor's log

// The library's version (GetCodecVersion).
constexpr int EC_VERSION_MAJOR = 1;
constexpr int EC_VERSION_MINOR = 0;
constexpr int EC_VERSION_BUILD = 21;
bool GetCodecVersion(int *major, int *minor, int *build);

// Raised for internal inconsistencies of the tree; what() begins with the
// name of the failing operation.
class ECException : public std::runtime_error {
public:
    explicit ECException(const std::string &text) : std::runtime_error(text) {}
};

// A field value with three views kept consistent by the setters.
struct ECVariant {
    int32_t Int = 0;
    double Real = 0.0;
    ECValueText Text; // printed when first read

    void SetInt(int32_t n);
    void SetUnsigned(uint32_t n);
    // Int is x truncated toward zero (clamped to 32 bits, NaN gives 0).
    void SetReal(double x);
    // Int and Real are the leading decimal number of s, 0 when none.
    void SetText(std::wstring s);
    // The same for a part of a literal (a choice line): borrowed, not copied.
    void SetText(std::wstring_view s);
    void SetText(const wchar_t *s) { SetText(std::wstring_view(s ? s : L"")); }
    void SetBool(bool b);
    // For list getters: Int = i and an empty Text, so the choice's name is shown.
    void SetChoice(int32_t i);

    bool IsTrue() const { return Int == 1; }

    // Same Int, Real (NaN equal to NaN) and Text.
    bool SameAs(const ECVariant &other) const;

    static ECVariant FromInt(int32_t n) { ECVariant v; v.SetInt(n); return v; }
    static ECVariant FromReal(double x) { ECVariant v; v.SetReal(x); return v; }
    static ECVariant FromText(std::wstring s) { ECVariant v; v.SetText(std::move(s)); return v; }
    static ECVariant FromText(std::wstring_view s) { ECVariant v; v.SetText(s); return v; }
    static ECVariant FromText(const wchar_t *s) { ECVariant v; v.SetText(s); return v; }
    static ECVariant FromChoice(int32_t i) { ECVariant v; v.SetChoice(i); return v; }
};

struct EntryInfo;
class ECEntry;

// Getter and setter of a field. param is the node's Param (a bit number, a
// mask, an index), data its Data (usually the field's first byte in the block).
// A setter writes value; it does not read info->LastValue, which the engine
// may have moved aside while the setter runs.
using ECGetter = std::function<ECVariant(int param, uint8_t *data, EntryInfo *info)>;
using ECSetter = std::function<void(int param, uint8_t *data, EntryInfo *info, ECVariant value)>;
using ECRethinkFn = std::function<void(ECEntry *node)>;
using ECMessageFn = std::function<void(int level, const std::wstring &text)>;

// Binds a codec member function as a getter, setter or rethink; the
// member is fixed at compile time, so the closure holds only the object and
// needs no heap of its own:
//   MakeEntryInfo(ECT_INT, L"Year", L"", L"1990-2245",
//                 ECBindSetter<&MyCodec::SetYear>(this), ECBindGetter<&MyCodec::GetYear>(this));
template <auto Member, class C>
ECGetter ECBindGetter(C *object)
{
    return [object](int p, uint8_t *d, EntryInfo *i) { return (object->*Member)(p, d, i); };
}
template <auto Member, class C>
ECSetter ECBindSetter(C *object)
{
    return [object](int p, uint8_t *d, EntryInfo *i, ECVariant v) { (object->*Member)(p, d, i, std::move(v)); };
}
template <auto Member, class C>
ECRethinkFn ECBindRethink(C *object)
{
    return [object](ECEntry *node) { (object->*Member)(node); };
}

// Descriptor of one field; owned by its node.
struct EntryInfo {
    ECGetter Getter;
    ECSetter Setter;
    int32_t Flags = 0;
    ECVariant LastValue;
    ECLabel Name;
    ECLabel Hint;   // the editor titles its input "New Value (" + Hint + "):"
    ECLabel Format; // printf format (int, hex, real kinds); choices, one per line (lists);
                    // caption suffix (bits); path component (ECT_PATH_KEY)
    ECLabel TrueText = L"Yes";
    ECLabel FalseText = L"No";
    ECLabel Prefix;
    ECLabel Suffix;

    int Kind() const { return Flags & ECT_KIND_MASK; }

    EntryInfo() = default;
    EntryInfo(int flags, ECLabel &&name, ECLabel &&format, ECLabel &&hint, ECSetter &&setter, ECGetter &&getter)
        : Getter(std::move(getter)), Setter(std::move(setter)), Flags(flags), Name(std::move(name)),
          Hint(std::move(hint)), Format(std::move(format))
    {
    }

    // From the tree's recycled storage (ec_pool.h).
    static void *operator new(size_t size);
    static void operator delete(void *p, size_t size) noexcept;
};

// A new descriptor. An empty format becomes "%g" for real kinds (flag bit
// 0x2), else "%x" for hexadecimal kinds (bit 0x8), else stays empty.
// Either closure may be empty: a node without getter becomes a group that
// shows its children's summary, one without setter is read-only. Literal
// texts are borrowed, others copied (ec_label.h).
EntryInfo *MakeEntryInfo(int flags, ECLabel name, ECLabel format, ECLabel hint,
                         ECSetter setter, ECGetter getter);
