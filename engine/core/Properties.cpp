#include "engine/core/Properties.h"

namespace tov {

CProperties::CProperties(content::CContentManager* owner) : m_owner(owner) {}

CProperties::~CProperties() {
    clear();
}

CProperties* CProperties::clone() const {
    CProperties* copy = new CProperties(m_owner);
    for (const SEntry* entry : m_entries) {
        copy->add(entry->name, entry->value.clone());
    }
    return copy;
}

void CProperties::clear() {
    for (SEntry* entry : m_entries) {
        delete entry;
    }
    m_entries.clear();
    m_index.clear();
}

void CProperties::add(const core::CString& name, const CPropertyDataPtr& value) {
    m_entries.push_back(new SEntry{name, value});
    m_index[name] = static_cast<int32_t>(m_entries.size() - 1);
}

void CProperties::set(const core::CString& name, const CPropertyDataPtr& value) {
    const int32_t index = indexOf(name);
    if (index == -1) {
        add(name, value);
        return;
    }
    m_entries[static_cast<uint32_t>(index)]->value = value;
}

CPropertyDataPtr CProperties::get(const core::CString& name) const {
    const int32_t index = indexOf(name);
    return index == -1 ? CPropertyDataPtr() : m_entries[static_cast<uint32_t>(index)]->value;
}

int32_t CProperties::indexOf(const core::CString& name) const {
    auto found = m_index.find(name);
    return found == m_index.end() ? -1 : found.getNode()->getValue();
}

const core::CString& CProperties::getNameAt(uint32_t index) const {
    return index < m_entries.size() ? m_entries[index]->name : core::getEmptyString();
}

CPropertyDataPtr CProperties::getValueAt(uint32_t index) const {
    return index < m_entries.size() ? m_entries[index]->value : CPropertyDataPtr();
}

void CProperties::setValueAt(uint32_t index, const CPropertyDataPtr& value) {
    if (index < m_entries.size()) {
        m_entries[index]->value = value;
    }
}

bool CProperties::getBool(const core::CString& name) const {
    return getPropertyBool(get(name));
}

int32_t CProperties::getInt(const core::CString& name) const {
    return getPropertyInt(get(name));
}

float CProperties::getFloat(const core::CString& name) const {
    return getPropertyFloat(get(name));
}

core::CString CProperties::getString(const core::CString& name) const {
    return get(name).toString();
}

core::CStringW CProperties::getStringW(const core::CString& name) const {
    return get(name).toStringW();
}

void CProperties::setBool(const core::CString& name, bool value) {
    set(name, makePropertyData(value));
}

void CProperties::setInt(const core::CString& name, int32_t value) {
    set(name, makePropertyData(value));
}

void CProperties::setFloat(const core::CString& name, float value) {
    set(name, makePropertyData(value));
}

void CProperties::setString(const core::CString& name, const core::CString& value) {
    set(name, makePropertyData(value));
}

void CProperties::setStringW(const core::CString& name, const core::CStringW& value) {
    set(name, makePropertyData(value));
}

void CProperties::setColor(const core::CString& name, const video::CColor& value) {
    set(name, makePropertyData(value));
}

void CProperties::setVector2d(const core::CString& name, const core::CVector2d& value) {
    set(name, makePropertyData(value));
}

void CProperties::setVector3d(const core::CString& name, const core::CVector3d& value) {
    set(name, makePropertyData(value));
}

void CProperties::setStringWArray(const core::CString& name, const core::CArray<core::CStringW>& value) {
    set(name, makePropertyData(value));
}

} // namespace tov
