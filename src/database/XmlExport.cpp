/*
 * Builds a pugixml document from one database and writes it to a file. ExportToXml empties the
 * document, adds the XML declaration and a Header with the format version and application kind,
 * then calls the four Write functions in a fixed order, so Body always holds categories, tasks,
 * resources and assignments in that sequence. Each value goes in as element text or CDATA, and
 * numbers and dates are formatted by xmlNumberText and xmlDateText. SaveXmlDocument turns the
 * finished document into one string in memory before anything is written to disk.
 */
#include "database/XmlExport.h"

#include "base/Base64.h"
#include "base/FormatSettings.h"
#include "base/Text.h"
#include "database/FormatConstants.h"
#include "model/TMAssignment.h"
#include "model/TMCategory.h"
#include "model/TMInterface.h"
#include "model/TMResource.h"
#include "storage/AtomicFile.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace qel {

namespace {

// Every text of the document passes through xmlSafeText: pugixml writes the bytes it is given, and a
// control character (even as a character reference) or a broken UTF-8 sequence makes the whole file
// unreadable for XML parsers. The safe text holds no NUL, so its C string is the whole text.
void addText(pugi::xml_node parent, const char* name, std::string_view text) {
    parent.append_child(name).text().set(xmlSafeText(text).c_str());
}

// pugixml splits a "]]>" inside the value over two CDATA sections, so any text stays well-formed.
void addCData(pugi::xml_node parent, const char* name, std::string_view text) {
    parent.append_child(name).append_child(pugi::node_cdata).set_value(xmlSafeText(text).c_str());
}

// Walks the tree depth first. Each child's own subtree is nested inside that child's Category
// element, so the XML nesting matches the category nesting.
void writeSubCategories(const ITMCategory& category, pugi::xml_node parent) {
    // A leaf category gets no SubCategories element at all, rather than an empty one.
    if (category.GetChildCount() == 0)
        return;
    pugi::xml_node list = parent.append_child("SubCategories");
    for (int i = 0; i < category.GetChildCount(); ++i) {
        const ITMCategory& child = category.GetChild(i);
        pugi::xml_node node = list.append_child("Category");
        addText(node, "id", child.GetId());
        addCData(node, "name", child.GetName());
        addText(node, "ImageIndex", std::to_string(child.GetImageIndex()));
        writeSubCategories(child, node);
    }
}

// U+FFFD in UTF-8.
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// A continuation byte has the bit pattern 10xxxxxx, so it lies in 0x80..0xBF.
bool isContinuationByte(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence a lead byte starts and the range its second byte must lie in
// (narrower than 80..BF where overlong forms, surrogates and values past U+10FFFF start); a length of 0
// when the byte starts no sequence.
struct TLeadByte {
    std::size_t length;
    unsigned char low;
    unsigned char high;
};

// Examples: after E0 the second byte must be A0..BF, because E0 80..9F would be an overlong form
// of a value below U+0800. ED stops at 9F so that surrogates are excluded. F4 stops at 8F so that
// nothing past U+10FFFF is accepted. C0, C1, F5..FF and the bare continuation bytes 80..BF all
// return length 0.
TLeadByte leadByte(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF)
        return {2, 0x80, 0xBF};
    if (byte == 0xE0)
        return {3, 0xA0, 0xBF};
    if (byte == 0xED)
        return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF)
        return {3, 0x80, 0xBF};
    if (byte == 0xF0)
        return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3)
        return {4, 0x80, 0xBF};
    if (byte == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// Only bytes below 0x20 count. DEL (0x7F) is allowed in XML 1.0 and passes through unchanged.
bool isXmlControlCharacter(unsigned char byte) {
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
}

} // namespace

// Bytes below 0x80 are copied one by one, and control characters are replaced. Every other
// position is measured as a UTF-8 sequence and is either copied whole or replaced by a single
// U+FFFD. Example: "\xC3\x28" has a second byte outside 80..BF, so C3 becomes U+FFFD and "(" is
// then copied as ASCII.
std::string xmlSafeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (isXmlControlCharacter(byte))
                out += kReplacementCharacter;
            else
                out.push_back(static_cast<char>(byte));
            ++i;
            continue;
        }
        const TLeadByte lead = leadByte(byte);
        // A sequence cut short is replaced as one, up to the first byte that cannot continue it, as UTF-8
        // decoders do; a byte that cannot start or continue it counts alone.
        std::size_t used = 1;
        // A lead byte that is the last byte of the text keeps used at 1. Because that is less than
        // its length, it is replaced.
        if (lead.length > 0 && i + 1 < n) {
            const auto second = static_cast<unsigned char>(text[i + 1]);
            // Only the second byte is checked against the narrow range; the third and fourth bytes
            // only need to be continuation bytes. Example: "\xE2\x82" at the end of the text gives
            // used 2 against a length of 3, and both bytes become one U+FFFD.
            if (second >= lead.low && second <= lead.high) {
                used = 2;
                while (used < lead.length && i + used < n &&
                       isContinuationByte(static_cast<unsigned char>(text[i + used])))
                    ++used;
            }
        }
        const std::string_view sequence = text.substr(i, used);
        // U+FFFE and U+FFFF are UTF-8 but not XML characters.
        if (used < lead.length || lead.length == 0 || sequence == "\xEF\xBF\xBE" ||
            sequence == "\xEF\xBF\xBF")
            out += kReplacementCharacter;
        else
            out += sequence;
        // used is at least 1, so the loop always advances.
        i += used;
    }
    return out;
}

// NaN and infinities are written as 0. std::to_chars ignores the locale, so the separator is
// always ".". With general format at 15 digits, 0.1 + 0.2 is written as "0.3" and 1e20 as "1e+20".
std::string xmlNumberText(double value) {
    if (!std::isfinite(value))
        value = 0.0;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

std::string xmlDateText(double value) {
    return formatDateTime("yyyy-mm-dd hh:nn:ss", value);
}

// The CategoryRoot element itself carries no id or name; only the descendants of the root are
// written.
void WriteCategoriesXml(const ITMCategoryManager& categories, pugi::xml_node body) {
    pugi::xml_node root = body.append_child("CategoryManager").append_child("CategoryRoot");
    writeSubCategories(categories.GetRoot(), root);
}

void WriteTasksXml(const ITMTaskManager& tasks, pugi::xml_node body) {
    pugi::xml_node list = body.append_child("TaskManager").append_child("Tasks");
    for (int i = 0; i < tasks.GetCount(); ++i) {
        const ITMTask& task = tasks.GetTask(i);
        pugi::xml_node node = list.append_child("Task");
        // Only the low seven bits are written, so a stored 0x83 is exported as 3. The PriorityStr
        // and StatusStr texts are written unchanged.
        const int priority = task.GetPriority() & 0x7F;
        const int status = task.GetStatus() & 0x7F;
        addText(node, "Id", task.GetId());
        addCData(node, "Name", task.GetName());
        addText(node, "Priority", std::to_string(priority));
        addText(node, "PriorityStr", task.GetPriorityText());
        // DueDate, DateOpened (only when Complete is above 0) and DateCompleted (only when done)
        // may be absent, so a reader has to treat them as optional.
        if (task.GetIsDueDate())
            addText(node, "DueDate", xmlDateText(task.GetDueDate()));
        addText(node, "Done", task.GetDone() ? "True" : "False");
        // A task without a category still gets a CategoryId element, with empty text.
        addText(node, "CategoryId", task.GetCategory() ? task.GetCategory()->GetId() : std::string());
        addText(node, "Complete", std::to_string(task.GetComplete()));
        addText(node, "Status", std::to_string(status));
        addText(node, "StatusStr", task.GetStatusText());
        addText(node, "DateCreated", xmlDateText(task.GetDateCreated()));
        if (task.GetComplete() > 0)
            addText(node, "DateOpened", xmlDateText(task.GetDateOpened()));
        addText(node, "DateModified", xmlDateText(task.GetDateModified()));
        if (task.GetDone())
            addText(node, "DateCompleted", xmlDateText(task.GetDateCompleted()));
        addText(node, "URL", task.GetHyperlink());
        addText(node, "EstimatedTime", xmlNumberText(task.GetEstimatedTime()));
        addText(node, "ActualTime", xmlNumberText(task.GetActualTime()));
        // Each note is joined into one text and base64-encoded, so line breaks and RTF markup
        // reach the reader unchanged inside the CDATA.
        addCData(node, "NotePlainText", base64Encode(joinLines(task.GetNote())));
        addCData(node, "NoteRTFText", base64Encode(joinLines(task.GetRichNote())));
    }
}

void WriteResourcesXml(const ITMResourceManager& resources, pugi::xml_node body) {
    pugi::xml_node manager = body.append_child("ResourceManager");
    // The ResourceManager element is always written; the Resources list appears only when there is
    // at least one resource.
    if (resources.GetCount() == 0)
        return;
    pugi::xml_node list = manager.append_child("Resources");
    for (int i = 0; i < resources.GetCount(); ++i) {
        const ITMResource& resource = resources.GetResource(i);
        pugi::xml_node node = list.append_child("Resource");
        addText(node, "id", resource.GetId());
        addCData(node, "name", resource.GetName());
        addCData(node, "Department", resource.GetDepartment());
        addCData(node, "EMail", resource.GetEMail());
        addCData(node, "Address", resource.GetAddress());
        addCData(node, "Phone", resource.GetPhone());
        addCData(node, "Jobtitle", resource.GetJobTitle());
    }
}

void WriteAssignmentsXml(const ITMAssignmentManager& assignments, pugi::xml_node body) {
    pugi::xml_node manager = body.append_child("AssignmentManager");
    if (assignments.GetCount() == 0)
        return;
    pugi::xml_node list = manager.append_child("Assignments");
    for (int i = 0; i < assignments.GetCount(); ++i) {
        const ITMAssignment* assignment = assignments.GetAssignment(i);
        pugi::xml_node node = list.append_child("Assignment");
        addText(node, "id", assignment->GetId());
        // A missing resource or task leaves its id element present but empty.
        addText(node, "ResourceId",
                assignment->GetResource() ? assignment->GetResource()->GetId() : std::string());
        addText(node, "TaskId", assignment->GetTask() ? assignment->GetTask()->GetId() : std::string());
    }
}

void ExportToXml(ITMKernel& kernel, pugi::xml_document& document) {
    // The reset removes any earlier content, so exporting twice into the same document does not
    // append a second root.
    document.reset();
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    pugi::xml_node root = document.append_child("QELXML");
    pugi::xml_node header = root.append_child("Header");
    // The header always holds the current format version, not the version of the file that was
    // loaded.
    addText(header, "Version", std::to_string(kFormatVersion));
    addText(header, "Type", std::to_string(int{kApplicationKind}));
    pugi::xml_node body = root.append_child("Body");
    WriteCategoriesXml(*kernel.GetCategoryManager(), body);
    WriteTasksXml(*kernel.GetTaskManager(), body);
    WriteResourcesXml(*kernel.GetResourceManager(), body);
    WriteAssignmentsXml(*kernel.GetAssignmentManager(), body);
}

void SaveXmlDocument(const pugi::xml_document& document, const std::string& path) {
    std::ostringstream text;
    // The indent is two spaces, and the encoding is fixed to UTF-8 to match the declaration
    // written by ExportToXml.
    document.save(text, "  ", pugi::format_indent, pugi::encoding_utf8);
    writeFileAtomically(path, text.str());
}

} // namespace qel
