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

void addText(pugi::xml_node parent, const char* name, const std::string& text) {
    parent.append_child(name).text().set(text.c_str());
}

// pugixml splits a "]]>" inside the value over two CDATA sections, so any text stays well-formed.
void addCData(pugi::xml_node parent, const char* name, const std::string& text) {
    parent.append_child(name).append_child(pugi::node_cdata).set_value(text.c_str());
}

void writeSubCategories(const ITMCategory& category, pugi::xml_node parent) {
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

} // namespace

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

void WriteCategoriesXml(const ITMCategoryManager& categories, pugi::xml_node body) {
    pugi::xml_node root = body.append_child("CategoryManager").append_child("CategoryRoot");
    writeSubCategories(categories.GetRoot(), root);
}

void WriteTasksXml(const ITMTaskManager& tasks, pugi::xml_node body) {
    pugi::xml_node list = body.append_child("TaskManager").append_child("Tasks");
    for (int i = 0; i < tasks.GetCount(); ++i) {
        const ITMTask& task = tasks.GetTask(i);
        pugi::xml_node node = list.append_child("Task");
        const int priority = task.GetPriority() & 0x7F;
        const int status = task.GetStatus() & 0x7F;
        addText(node, "Id", task.GetId());
        addCData(node, "Name", task.GetName());
        addText(node, "Priority", std::to_string(priority));
        addText(node, "PriorityStr", task.GetPriorityText());
        if (task.GetIsDueDate())
            addText(node, "DueDate", xmlDateText(task.GetDueDate()));
        addText(node, "Done", task.GetDone() ? "True" : "False");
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
        addCData(node, "NotePlainText", base64Encode(joinLines(task.GetNote())));
        addCData(node, "NoteRTFText", base64Encode(joinLines(task.GetRichNote())));
    }
}

void WriteResourcesXml(const ITMResourceManager& resources, pugi::xml_node body) {
    pugi::xml_node manager = body.append_child("ResourceManager");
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
        addText(node, "ResourceId",
                assignment->GetResource() ? assignment->GetResource()->GetId() : std::string());
        addText(node, "TaskId", assignment->GetTask() ? assignment->GetTask()->GetId() : std::string());
    }
}

void ExportToXml(ITMKernel& kernel, pugi::xml_document& document) {
    document.reset();
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    pugi::xml_node root = document.append_child("QELXML");
    pugi::xml_node header = root.append_child("Header");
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
    document.save(text, "  ", pugi::format_indent, pugi::encoding_utf8);
    writeFileAtomically(path, text.str());
}

} // namespace qel
