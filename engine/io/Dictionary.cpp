/*
 * Looks up stored texts by key, expands placeholders in them and fills the table from XML. One map
 * holds the texts: setText writes it, the loaders go through setText, and translate and format
 * read it through getText. While loading, load finds a section's start tag and hands the same
 * reader to that section's loader, which consumes nodes through the end tag, so load resumes just
 * behind it.
 */
#include "engine/io/Dictionary.h"

#include "engine/core/Logger.h"
#include "engine/io/XmlReader.h"

namespace tov {

// Works in one pass from left to right and appends looked-up texts without scanning them again, so
// a "%other%" inside a stored text comes out as it stands and texts that name each other cannot
// loop.
core::CStringW CDictionary::translate(const core::CStringW& text) {
    const uint32_t length = text.length();
    if (length < 2) {
        return text;
    }
    const char16_t* units = text.c_str();
    core::CStringW out;
    uint32_t i = 0;
    while (i < length) {
        const char16_t unit = units[i];
        if (unit != u'%' || i + 1 == length) {
            out.appendChar(unit);
            ++i;
            continue;
        }
        if (units[i + 1] == u'%') {
            out.appendChar(u'%');
            i += 2;
            continue;
        }
        uint32_t close = i + 1;
        while (close < length && units[close] != u'%') {
            ++close;
        }
        // With no closing sign left, what was built so far is the result: "50% off" gives "50".
        if (close == length) {
            break;
        }
        core::CStringW key;
        // The key lies strictly between the two signs: for "%ab%" at i = 0, close is 3 and the
        // length 3 - 0 - 1 = 2. It is never empty, because "%%" was handled above.
        key.assign(units + i + 1, static_cast<int32_t>(close - i - 1));
        out.append(getText(core::CString(key)));
        i = close + 1;
    }
    return out;
}

core::CStringW CDictionary::getText(const core::CString& key) {
    // Uses find, so asking for an unknown key leaves the table unchanged.
    auto found = m_texts.find(key);
    if (found != m_texts.end()) {
        return found.getNode()->getValue();
    }
    return u"%" + core::CStringW(key) + u"%";
}

// The text "#p of #P" with arguments "3" and "5" becomes "3 of 5". Inserted arguments are not
// searched for markers, and a fifth marker stays in the text as written.
core::CStringW CDictionary::format(const core::CString& key, const core::CStringW& argument1,
                                   const core::CStringW& argument2, const core::CStringW& argument3,
                                   const core::CStringW& argument4) {
    const core::CStringW text = getText(key);
    const uint32_t length = text.length();
    if (length < 2) {
        return text;
    }
    const core::CStringW* arguments[] = {&argument1, &argument2, &argument3, &argument4};
    const char16_t* units = text.c_str();
    core::CStringW out;
    uint32_t used = 0;
    uint32_t i = 0;
    while (i < length) {
        // The test of used keeps the index inside the four arguments, and i + 1 < length comes
        // before the look at the following character.
        if (used < 4 && units[i] == u'#' && i + 1 < length &&
            (units[i + 1] == u'p' || units[i + 1] == u'P')) {
            out.append(*arguments[used++]);
            i += 2;
            continue;
        }
        out.appendChar(units[i]);
        ++i;
    }
    return out;
}

void CDictionary::setText(const core::CString& key, const core::CStringW& text) {
    m_texts[key] = text;
}

bool CDictionary::load(io::IXmlReader* reader) {
    if (reader == nullptr) {
        return false;
    }
    while (reader->read()) {
        // Unknown elements are entered, not skipped, so sections nested inside a root element are
        // found too.
        if (reader->getNodeType() != io::XML_NODE_ELEMENT) {
            continue;
        }
        // An empty section element has no end tag to stop at: reading on would swallow the
        // sections after it.
        if (reader->isEmptyElement()) {
            continue;
        }
        const core::CStringW& name = reader->getNodeName();
        bool complete = true;
        if (name == u"Dictionary") {
            complete = loadDictionarySection(reader);
        } else if (name == u"texts") {
            complete = loadTextsSection(reader);
        }
        if (!complete) {
            // What was read stays: a cut file loses only its missing texts.
            core::getLogger()->log(
                io::withXmlFileName(core::CStringW(u"Text dictionary ends before its closing tag"), reader),
                core::LOG_WARNING);
            break;
        }
    }
    return true;
}

// A key waits in pendingKey until its text node arrives. The first text node settles it, and
// further ones before the next "s" are ignored.
bool CDictionary::loadDictionarySection(io::IXmlReader* reader) {
    core::CString pendingKey;
    bool pending = false;
    while (reader->read()) {
        const int32_t type = reader->getNodeType();
        const core::CStringW& name = reader->getNodeName();
        if (type == io::XML_NODE_ELEMENT && name == u"s") {
            pendingKey = core::CString(reader->getAttributeValue(u"n"));
            pending = !pendingKey.empty();
            // "<s n="key"/>" has no body and no end tag: its text is empty now, or the next
            // text node would be taken for it.
            if (pending && reader->isEmptyElement()) {
                setText(pendingKey, core::CStringW());
                pending = false;
            }
        } else if (type == io::XML_NODE_TEXT && pending) {
            setText(pendingKey, reader->getNodeText());
            pending = false;
        } else if (type == io::XML_NODE_ELEMENT_END && name == u"s") {
            // An "s" closed without a text node still gets an entry, so getText answers an empty
            // text for it and not "%key%".
            if (pending) {
                setText(pendingKey, core::CStringW());
                pending = false;
            }
        } else if (type == io::XML_NODE_ELEMENT_END && name == u"Dictionary") {
            return true;
        }
    }
    return false;
}

// Key and text both come from attributes of one element, so nothing has to be remembered between
// nodes, and "phrase" works with or without an end tag.
bool CDictionary::loadTextsSection(io::IXmlReader* reader) {
    while (reader->read()) {
        const int32_t type = reader->getNodeType();
        const core::CStringW& name = reader->getNodeName();
        if (type == io::XML_NODE_ELEMENT && name == u"phrase") {
            setText(core::CString(reader->getAttributeValue(u"tag")), reader->getAttributeValue(u"text"));
        } else if (type == io::XML_NODE_ELEMENT_END && name == u"texts") {
            return true;
        }
    }
    return false;
}

void CDictionary::clear() {
    m_texts.clear();
}

} // namespace tov
