// The writing side of KVR_xmlSpeaker: a fixed prologue with the format's DTD, then one
// VARIABLE block per node and one DEFINITION block per node, both in the network's
// topological order. Only identifiers are written as element texts, so nothing needs an
// escape; tag lines are never broken, since a broken identifier would be another name.
#include <string>

#include "core/base/array.h"
#include "core/base/error_log.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/header.h"
#include "core/tables/dmatrix.h"
#include "formats/text/number_text.h"
#include "formats/text/xmlbif/xmlbif_speaker.h"

namespace {

// The first line is the declaration every XML parser takes (an upper-case one is refused);
// the DTD is the format's public one, which other tools validate against.
const char* const kPrologue[] = {
    "<?xml version=\"1.0\"?>",
    "",
    "",
    "<!--",
    "\tBayesian network in XMLBIF v0.3 (BayesNet Interchange Format)",
    "-->",
    "",
    "",
    "",
    "<!-- DTD for the XMLBIF 0.3 format -->",
    "<!DOCTYPE BIF [",
    "\t<!ELEMENT BIF ( NETWORK )*>",
    "\t      <!ATTLIST BIF VERSION CDATA #REQUIRED>",
    "\t<!ELEMENT NETWORK ( NAME, ( PROPERTY | VARIABLE | DEFINITION )* )>",
    "\t<!ELEMENT NAME (#PCDATA)>",
    "\t<!ELEMENT VARIABLE ( NAME, ( OUTCOME |  PROPERTY )* ) >",
    "\t      <!ATTLIST VARIABLE TYPE (nature|decision|utility) \"nature\">",
    "\t<!ELEMENT OUTCOME (#PCDATA)>",
    "\t<!ELEMENT DEFINITION ( FOR | GIVEN | TABLE | PROPERTY )* >",
    "\t<!ELEMENT FOR (#PCDATA)>",
    "\t<!ELEMENT GIVEN (#PCDATA)>",
    "\t<!ELEMENT TABLE (#PCDATA)>",
    "\t<!ELEMENT PROPERTY (#PCDATA)>",
    "]>",
    "",
};

// The kind a definition is written as; null for a type the format has no kind for.
const char* KindOf(int type) {
    if (type & 1) return "decision";
    if (type & (2 | 4)) return "nature";
    if (type & 8) return "utility";
    return nullptr;
}

}  // namespace

int KVR_xmlSpeaker::BeginLineContinuation() {
    return output_.SetContinuation("\\ ");
}

int KVR_xmlSpeaker::EndLineContinuation() {
    return output_.SetContinuation(nullptr);
}

int KVR_xmlSpeaker::WriteFile(const char* path) {
    if (!network_) return kOutOfRange;
    if (int status = output_.Open(path, KVR_textFile::kWriteMode)) return status;
    output_.SetIndentWidth(1);
    WriteBif();
    // Close tells of a write that failed on the way (a full disk), the close's own included.
    return output_.Finish(kNoError);
}

void KVR_xmlSpeaker::WriteTagLine(const std::string& text) {
    output_.WriteIndent();
    Plain((text + "\n").c_str());
}

void KVR_xmlSpeaker::WriteTextElement(const char* name, const char* text) {
    WriteTagLine(std::string("<") + name + ">" + (text ? text : "") + "</" + name + ">");
}

int KVR_xmlSpeaker::WritePrologue() {
    for (const char* line : kPrologue) Plain((std::string(line) + "\n").c_str());
    return kNoError;
}

int KVR_xmlSpeaker::WriteBif() {
    WritePrologue();
    Plain("\n<BIF VERSION=\"0.3\">\n");
    Plain("<NETWORK>\n");
    WriteNetworkBody();
    const KVR_intArray order(*network_->GetTopologicalOrder());
    output_.IndentMore();
    WriteVariables(order);
    WriteDefinitions(order);
    output_.IndentLess();
    Plain("</NETWORK>\n");
    Plain("</BIF>\n");
    return kNoError;
}

int KVR_xmlSpeaker::WriteNetworkBody() {
    output_.IndentMore();
    WriteTextElement("NAME", network_->Header()->GetId());
    output_.IndentLess();
    return kNoError;
}

int KVR_xmlSpeaker::WriteVariables(const KVR_intArray& order) {
    for (int i = 0; i < order.NumItems(); ++i) {
        Plain("\n");
        WriteVariable(order[i]);
        Plain("\n");
    }
    return kNoError;
}

int KVR_xmlSpeaker::WriteDefinitions(const KVR_intArray& order) {
    for (int i = 0; i < order.NumItems(); ++i) {
        Plain("\n");
        WriteDefinition(order[i]);
        Plain("\n");
    }
    return kNoError;
}

int KVR_xmlSpeaker::WriteVariable(int handle) {
    KVR_node* node = network_->GetNode(handle);
    KVR_nodeDefinition* definition = node->GetDefinition();
    const char* kind = KindOf(node->GetType());
    if (!kind) {
        KVR_errorLog::Instance()->ReportError(kOutOfRange, "ERROR: Unsupported node type");
        kind = "Unknown";
    }
    WriteTagLine(std::string("<VARIABLE TYPE=\"") + kind + "\">");
    output_.IndentMore();
    WriteTextElement("NAME", node->GetId());
    const KVR_idArray* outcomes = definition ? definition->GetOutcomesNames() : nullptr;
    for (int i = 0; outcomes && i < outcomes->NumItems(); ++i)
        WriteTextElement("OUTCOME", (*outcomes)[i]);
    output_.IndentLess();
    WriteTagLine("</VARIABLE>");
    return kNoError;
}

int KVR_xmlSpeaker::WriteDefinition(int handle) {
    KVR_node* node = network_->GetNode(handle);
    KVR_nodeDefinition* definition = node->GetDefinition();
    WriteTagLine("<DEFINITION>");
    output_.IndentMore();
    WriteTextElement("FOR", node->GetId());
    const KVR_intArray& parents = *network_->GetParents(handle);
    for (int i = 0; i < parents.NumItems(); ++i) {
        const KVR_node* parent = network_->GetNode(parents[i]);
        const char* id = parent ? parent->GetId() : nullptr;
        WriteTextElement("GIVEN", id ? id : "UnknownParent");
    }
    KVR_Dmatrix* table = nullptr;
    if (definition && definition->GetDefinitionMatrix(&table) == kNoError && table) {
        WriteTagLine("<TABLE>");
        output_.IndentMore();
        output_.WriteIndent();
        std::string text;
        const KVR_doubleArray& items = table->GetItems();
        for (int i = 0; i < items.GetSize(); ++i) {
            KVR_FormatDouble(items[i], text);
            WrappedWhole(text + " ");
        }
        Plain("\n");
        output_.IndentLess();
        WriteTagLine("</TABLE>");
    }
    output_.IndentLess();
    WriteTagLine("</DEFINITION>");
    return kNoError;
}
