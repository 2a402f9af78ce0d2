/*
 * Keeps a loader's declarations in the order they are added and answers lookups by scanning from
 * the front.
 */
#include "formats/xml/xml_binding.h"

XmlBinding::XmlBinding(IXmlHandler* handler, const char* name, int flags)
    : handler_(handler), name_(name ? name : ""), flags_(flags) {}

void XmlBinding::AddChild(XmlBinding* child, int occurrence) {
    if (child) children_.push_back(ChildEntry{child, occurrence});
}

void XmlBinding::AddAttribute(const char* name, bool required) {
    attributes_.push_back(AttributeDecl{name ? name : "", required});
}

// The binding must have been created with new; its children are left alive.
void XmlBinding::Release() {
    delete this;
}

// The result points into children_, so a later AddChild on this binding can invalidate it.
const XmlBinding::ChildEntry* XmlBinding::FindChild(const char* name) const {
    for (const ChildEntry& child : children_)
        if (child.binding->GetName() == name) return &child;
    return nullptr;
}

bool XmlBinding::DeclaresAttribute(const char* name) const {
    for (const AttributeDecl& attribute : attributes_)
        if (attribute.name == name) return true;
    return false;
}
