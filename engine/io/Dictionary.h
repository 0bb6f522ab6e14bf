#pragma once

#include "engine/core/Map.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/Strings.h"

namespace tov {

namespace io {
class IXmlReader;
} // namespace io

// The texts the player reads, looked up by key. Reference counted (count 1 when made); the engine
// services own the process's one dictionary. Keys are narrow and compared exactly (case matters);
// wide text that becomes a key keeps the low byte of each character.
class CDictionary : public IReferenceCounted {
public:
    // An empty dictionary.
    CDictionary() = default;

    // The text with each "%key%" replaced by getText of the key and "%%" by "%"; an unclosed
    // "%" drops itself and the rest, a "%" as the last character stays.
    virtual core::CStringW translate(const core::CStringW& text);
    // The text stored under key, or "%" + key + "%" when there is none.
    virtual core::CStringW getText(const core::CString& key);
    // getText of key with its first four "#p" or "#P" markers replaced by the arguments in order;
    // callers that need fewer pass empty strings.
    virtual core::CStringW format(const core::CString& key, const core::CStringW& argument1,
                                  const core::CStringW& argument2, const core::CStringW& argument3,
                                  const core::CStringW& argument4);
    // Stores text under key, replacing a text stored before.
    virtual void setText(const core::CString& key, const core::CStringW& text);
    // Adds the texts of every "Dictionary" ("s" elements keyed by "n") and "texts" ("phrase"
    // elements with "tag" and "text") section the reader meets up to its end; later texts replace
    // earlier ones. False only for a null reader; broken XML keeps what was read before it, and a
    // section the input ends inside is kept with one WRN line naming the file.
    virtual bool load(io::IXmlReader* reader);
    // Removes every text.
    virtual void clear();

protected:
    ~CDictionary() override = default;

private:
    // Each reads its section up to its end tag; false when the input ends first.
    bool loadDictionarySection(io::IXmlReader* reader);
    bool loadTextsSection(io::IXmlReader* reader);

    core::CMap<core::CString, core::CStringW> m_texts;
};

} // namespace tov
