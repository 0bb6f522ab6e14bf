/*
 * Implements the parts of the property system that don't depend on a kind: the fallback behaviour
 * of a value, the counted holder, the registry that makes values from type names, and the typed
 * getters and makers. A loader asks the factory for a value by name and then lets that value read
 * itself; engine code uses the makers and getters, which wrap and unwrap a holder. New values
 * start with one reference, which passes to a holder without being counted again. A getter that
 * meets another kind gives a default and converts nothing.
 */
#include "engine/core/PropertyData.h"

#include "engine/core/PropertyDataContent.h"
#include "engine/core/PropertyDataScalar.h"
#include "engine/core/PropertyDataStringWArray.h"
#include "engine/core/PropertyDataVector.h"
#include "engine/io/XmlReader.h"
#include "engine/io/XmlWriter.h"

namespace tov {

const core::CStringW& IPropertyData::getTypeName() const {
    static const core::CStringW s_name(u"none");
    return s_name;
}

const core::CStringW& IPropertyData::getClassName() const {
    static const core::CStringW s_name(u"IPropertyData");
    return s_name;
}

int32_t IPropertyData::getTypeId() const {
    return PROPERTY_DATA_NONE;
}

// Kinds also accept 0 besides their own id, so a cast to the interface succeeds for them; here 0
// is the one id there is.
bool IPropertyData::isKindOf(int32_t typeId) const {
    return typeId == PROPERTY_DATA_NONE;
}

// Relies on toString, while fromStringW relies on fromString. A kind that builds its narrow form
// from its wide one must override both wide methods, or the two forms would call each other
// without end.
core::CStringW IPropertyData::toStringW() const {
    return core::CStringW(toString());
}

void IPropertyData::fromStringW(const core::CStringW& text) {
    fromString(core::CString(text));
}

// Lets a kind without easing support be driven through the eased call: it moves linearly in t by
// its own interpolate rule.
bool IPropertyData::interpolateEased(const IPropertyData* target, IPropertyData* out, float t, int32_t, float,
                                     float) const {
    return interpolate(target, out, t);
}

void IPropertyData::prepareInterpolation(const IPropertyData*) {}

void IPropertyData::loadFromXml(io::IXmlReader* reader) {
    if (reader != nullptr) {
        fromStringW(reader->getAttributeValue(u"Value"));
    }
}

void IPropertyData::saveToXml(io::IXmlWriter* writer, const core::CString& name) const {
    if (writer == nullptr) {
        return;
    }
    // Both wide strings are kept in locals because the writer is given bare pointers into them,
    // which must stay valid until writeElement returns.
    const core::CStringW wideName(name);
    const core::CStringW text = toStringW();
    writer->writeElement(getTypeName().c_str(), true, u"Name", wideName.c_str(), u"Value", text.c_str());
}

CPropertyDataPtr::CPropertyDataPtr(const CPropertyDataPtr& other)
    : m_value(IReferenceCounted::addRefIfNotNull(other.m_value)) {}

CPropertyDataPtr::~CPropertyDataPtr() {
    releaseContent(m_value);
}

CPropertyDataPtr& CPropertyDataPtr::operator=(const CPropertyDataPtr& other) {
    assignReference(m_value, other.m_value);
    return *this;
}

// The copy arrives with its one reference and the explicit constructor takes that over, so nothing
// is added or released here.
CPropertyDataPtr CPropertyDataPtr::clone() const {
    return CPropertyDataPtr(m_value != nullptr ? m_value->clone() : nullptr);
}

core::CString CPropertyDataPtr::toString() const {
    return m_value != nullptr ? m_value->toString() : core::CString();
}

core::CStringW CPropertyDataPtr::toStringW() const {
    return m_value != nullptr ? m_value->toStringW() : core::CStringW();
}

// Although out is a const holder, the value it points to is written to; const protects just the
// pointer. Other holders of that same value see the change too.
bool CPropertyDataPtr::interpolate(const CPropertyDataPtr& target, const CPropertyDataPtr& out,
                                   float t) const {
    if (empty() || target.empty() || out.empty()) {
        return false;
    }
    return m_value->interpolate(target.m_value, out.m_value, t);
}

bool CPropertyDataPtr::interpolateEased(const CPropertyDataPtr& target, const CPropertyDataPtr& out, float t,
                                        int32_t easing, float extra1, float extra2) const {
    if (empty() || target.empty() || out.empty()) {
        return false;
    }
    return m_value->interpolateEased(target.m_value, out.m_value, t, easing, extra1, extra2);
}

// True says that the call was forwarded. It doesn't say that the kinds matched or that the value
// prepared anything.
bool CPropertyDataPtr::prepareInterpolation(const CPropertyDataPtr& target) const {
    if (empty() || target.empty()) {
        return false;
    }
    m_value->prepareInterpolation(target.m_value);
    return true;
}

namespace {

// Ignores the owner, but takes it so that the function fits PropertyDataCreator and can share a
// table with the kinds that need one.
template <class Kind> IPropertyData* createKind(content::CContentManager*) {
    return new Kind();
}

// The content-reference kinds resolve their text through the owner of the set being read.
template <class Kind> IPropertyData* createOwnedKind(content::CContentManager* owner) {
    return new Kind(owner);
}

// Holds bare literals and function pointers, so the table needs no string objects before the
// factory constructor builds them.
struct SBuiltInKind {
    const char16_t* typeName;
    PropertyDataCreator creator;
};

// In the engine's registration order.
const SBuiltInKind kBuiltInKinds[] = {
    {u"bool", createKind<CPropertyDataBool>},
    {u"int", createKind<CPropertyDataInt>},
    {u"float", createKind<CPropertyDataFloat>},
    {u"color", createKind<CPropertyDataColor>},
    {u"colorf", createKind<CPropertyDataColorf>},
    {u"vector2d", createKind<CPropertyDataVector2d>},
    {u"vector3d", createKind<CPropertyDataVector3d>},
    {u"rect", createKind<CPropertyDataRect>},
    {u"string", createKind<CPropertyDataString>},
    {u"stringw", createKind<CPropertyDataStringW>},
    {u"stringwArray", createKind<CPropertyDataStringWArray>},
    {u"font", createOwnedKind<CPropertyDataFont>},
    {u"atlasTexture", createOwnedKind<CPropertyDataAtlasTexture>},
    {u"sound", createOwnedKind<CPropertyDataSound>},
    {u"properties", createKind<CPropertyDataProperties>},
};

// The held value as Kind's value, or the kind's default.
template <class Kind> typename Kind::ValueType valueOf(const CPropertyDataPtr& holder) {
    // The kind is tested and not converted: an int value 3 read as a float gives 0, not 3. The
    // result is returned by value, so it outlives the holder.
    const Kind* value = castTo<const Kind>(holder.get());
    return value != nullptr ? value->getValue() : typename Kind::ValueType();
}

// The new value's single reference goes straight to the holder, which deletes the value once the
// last holder lets go.
template <class Kind> CPropertyDataPtr holderOf(const typename Kind::ValueType& value) {
    return CPropertyDataPtr(new Kind(value));
}

} // namespace

// The built-in kinds go in first and the first creator of a name is kept, so a later registerType
// call can't replace one of them.
CPropertyDataFactory::CPropertyDataFactory() {
    for (const SBuiltInKind& kind : kBuiltInKinds) {
        registerType(core::CStringW(kind.typeName), kind.creator);
    }
}

void CPropertyDataFactory::registerType(const core::CStringW& typeName, PropertyDataCreator creator) {
    if (creator != nullptr) {
        m_creators.insert(typeName, creator);
    }
}

IPropertyData* CPropertyDataFactory::create(const core::CStringW& typeName, content::CContentManager* owner) {
    auto found = m_creators.find(typeName);
    if (found == m_creators.end()) {
        return nullptr;
    }
    // The map stores a plain function pointer, which is called here with the owner. Null creators
    // were refused at registration, so no check is needed.
    return found.getNode()->getValue()(owner);
}

bool getPropertyBool(const CPropertyDataPtr& value) {
    return valueOf<CPropertyDataBool>(value);
}

int32_t getPropertyInt(const CPropertyDataPtr& value) {
    return valueOf<CPropertyDataInt>(value);
}

float getPropertyFloat(const CPropertyDataPtr& value) {
    return valueOf<CPropertyDataFloat>(value);
}

video::CColor getPropertyColor(const CPropertyDataPtr& value) {
    return valueOf<CPropertyDataColor>(value);
}

core::CVector2d getPropertyVector2d(const CPropertyDataPtr& value) {
    return valueOf<CPropertyDataVector2d>(value);
}

core::CVector3d getPropertyVector3d(const CPropertyDataPtr& value) {
    return valueOf<CPropertyDataVector3d>(value);
}

core::CArray<core::CStringW> getPropertyStringWArray(const CPropertyDataPtr& value) {
    return valueOf<CPropertyDataStringWArray>(value);
}

// Uses the virtual text form and not a kind test, so numbers, colours and content references give
// text here as well.
core::CString getPropertyText(const CPropertyDataPtr& value) {
    return value.toString();
}

core::CName getPropertyName(const CPropertyDataPtr& value) {
    return core::CName(getPropertyText(value));
}

CPropertyDataPtr makePropertyData(bool value) {
    return holderOf<CPropertyDataBool>(value);
}

CPropertyDataPtr makePropertyData(int32_t value) {
    return holderOf<CPropertyDataInt>(value);
}

// The argument must be a float: a double such as 0.5 converts equally well to bool, int32_t and
// float, and the call would not compile.
CPropertyDataPtr makePropertyData(float value) {
    return holderOf<CPropertyDataFloat>(value);
}

CPropertyDataPtr makePropertyData(const video::CColor& value) {
    return holderOf<CPropertyDataColor>(value);
}

CPropertyDataPtr makePropertyData(const core::CVector2d& value) {
    return holderOf<CPropertyDataVector2d>(value);
}

CPropertyDataPtr makePropertyData(const core::CVector3d& value) {
    return holderOf<CPropertyDataVector3d>(value);
}

CPropertyDataPtr makePropertyData(const core::CString& value) {
    return holderOf<CPropertyDataString>(value);
}

// Needed besides the CString overload: a char pointer converts to bool more readily than to a
// string class, so without this a literal would become a "bool" value of true.
CPropertyDataPtr makePropertyData(const char* value) {
    return holderOf<CPropertyDataString>(core::CString(value));
}

CPropertyDataPtr makePropertyData(const core::CStringW& value) {
    return holderOf<CPropertyDataStringW>(value);
}

// Keeps wide literals from choosing the bool overload, for the same reason as with narrow ones.
CPropertyDataPtr makePropertyData(const char16_t* value) {
    return holderOf<CPropertyDataStringW>(core::CStringW(value));
}

// There is no kind for names, so the text is stored and getPropertyName interns it again when it
// is read.
CPropertyDataPtr makePropertyData(const core::CName& value) {
    return holderOf<CPropertyDataString>(value.getString());
}

CPropertyDataPtr makePropertyData(const core::CArray<core::CStringW>& value) {
    return holderOf<CPropertyDataStringWArray>(value);
}

} // namespace tov
