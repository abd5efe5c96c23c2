#pragma once

// The XML data export: the category tree, the tasks, the resources and the assignments of one
// database as a document for other programs. Rules, reminders, filters, layouts and the password
// are not part of it.

#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace qel {

class ITMKernel;
class ITMCategoryManager;
class ITMTaskManager;
class ITMResourceManager;
class ITMAssignmentManager;

// Empties the document and writes the whole database into it ("QELXML" root, "Header", "Body").
void ExportToXml(ITMKernel& kernel, pugi::xml_document& document);

// Each manager's part, appended to the "Body" element.
void WriteCategoriesXml(const ITMCategoryManager& categories, pugi::xml_node body);
void WriteTasksXml(const ITMTaskManager& tasks, pugi::xml_node body);
void WriteResourcesXml(const ITMResourceManager& resources, pugi::xml_node body);
void WriteAssignmentsXml(const ITMAssignmentManager& assignments, pugi::xml_node body);

// Writes the document as indented UTF-8 through a temporary file that replaces the target only when
// complete. Raises EWriteError with the system's error text.
void SaveXmlDocument(const pugi::xml_document& document, const std::string& path);

// "." as decimal separator whatever the locale, up to 15 significant digits: 1.5, 0.25, 0.
std::string xmlNumberText(double value);
// "yyyy-mm-dd hh:nn:ss".
std::string xmlDateText(double value);
// The text as XML 1.0 allows it in element text, attribute values and CDATA: the control characters
// other than TAB, LF and CR, U+FFFE, U+FFFF and every byte sequence that is not UTF-8 (each maximal
// ill-formed part of it) become U+FFFD. Text without such characters comes back unchanged.
std::string xmlSafeText(std::string_view text);

} // namespace qel
