// A speaker for a plain line format that builds networks of the engine's own definitions,
// including states no model file can describe (a trouble type outside 0..2, say), and stands in
// for the definitions and values the engine does not have yet. Linked with the bridge's exports
// into libcallvorne_double.so, it lets the Java cases drive loadKVR and updateKVR over such
// networks. Everything registers itself when the library loads; the speaker answers format 1.
//
// The line format, one statement per line, words separated by blanks, "quoted" words kept whole
// (no escapes), '#' starting a comment line:
//   property NAME "VALUE"
//   submodel ID PARENT_ID "NAME" X Y            (PARENT_ID "-" for the main submodel)
//   node TYPE ID "NAME"                         (TYPE a definition type code)
//     outcomes O1 O2 ...     parents P1 P2 ...   numbers X1 X2 ...   at X Y W H
//     submodel ID            role N              flags RANKED MANDATORY SETASDEFAULT
//     property NAME "VALUE"  strength PARENT_INDEX O1 O2 ...   (a noisy-MAX parent's order)
//     faults F1 F2 ...       default OUTCOME_INDEX
//   syntax "MESSAGE"                            (the read logs MESSAGE and fails with -127)
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <algorithm>
#include <cstdlib>

#include "core/base/error_log.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/network/type_factory.h"
#include "core/node/ci_definition.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_definition.h"
#include "core/records/node_info.h"
#include "core/values/node_value.h"
#include "definitions/ci/noisy_max.h"
#include "formats/file_format.h"
#include "formats/format_table.h"
#include "tests/bridge/engine_double/table_double.h"

namespace {

constexpr int kMain = KVR_network::kMainSubmodel;

// The type code is a template argument, so one class serves several codes and GetType answers the
// one it was made for. Nothing else of KVR_nodeValue is overridden.
template <int Type>
class ValueDouble : public KVR_nodeValue {
  public:
    ValueDouble(int handle, KVR_network* net) : KVR_nodeValue(handle, net) {}
    int GetType() const override { return Type; }
};

// One plain function per type, so its address can be registered as a KVR_valueMaker; a failed
// allocation gives null rather than an exception.
template <int Type>
KVR_nodeValue* MakeValue(int handle, KVR_network* net) {
    return new (std::nothrow) ValueDouble<Type>(handle, net);
}

// Splits a line in one scan from left to right, where i is the first character not yet consumed.
// The line node 0 a "Two words" gives four words, the last without its quotes. An empty pair of
// quotes gives an empty word, which still counts towards the word counts the callers check.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
        } else if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            // An unclosed quote takes the rest of the line; i then moves past the end and the loop
            // stops.
            if (end == std::string::npos) end = line.size();
            words.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            size_t end = line.find_first_of(" \t\r", i);
            if (end == std::string::npos) end = line.size();
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

// Text without a leading number gives 0 and 12x gives 12; neither is reported.
int ToInt(const std::string& s) {
    return static_cast<int>(std::strtol(s.c_str(), nullptr, 10));
}

// Applies each statement to the network as it is read, so the order of the lines is the order of
// the calls: submodels and parents must be declared before the lines that refer to them. WriteFile
// puts nodes and properties back in the same format, but not submodels, positions, flags, fault
// states, default outcomes or strengths.
class DoubleSpeaker : public KVR_fileFormat {
  public:
    explicit DoubleSpeaker(KVR_network* net) : KVR_fileFormat(net), net_(*net) {}

    int ReadFile(const char* path) override {
        std::ifstream in(path, std::ios::binary);
        if (!in) return net_.GetErrorLog()->ReportError(kFileIoFailed, "OPEN FILE FAILED");
        std::string line;
        int node = -1;
        while (std::getline(in, line)) {
            std::vector<std::string> w = Words(line);
            // Skipping lines without words first is what makes w[0] and line[0] valid here and
            // below.
            if (w.empty() || w[0][0] == '#') continue;
            // Only a blank in the first column marks a line as nested; a tab there does not.
            bool nested = line[0] == ' ';
            if (nested && node >= 0) {
                NodeStatement(node, w);
                continue;
            }
            // A top-level line ends the current node even when it matches no statement, while
            // empty and comment lines leave the node open.
            node = -1;
            if (w[0] == "property" && w.size() == 3) {
                net_.GetUserProperties().AddProperty(w[1].c_str(), w[2].c_str());
            } else if (w[0] == "submodel" && w.size() == 6) {
                Submodel(w);
            } else if (w[0] == "node" && w.size() == 4) {
                node = net_.AddNode(ToInt(w[1]), w[2].c_str());
                if (node >= 0) net_.GetNode(node)->GetInfo()->GetHeader().SetName(w[3].c_str());
            } else if (w[0] == "syntax" && w.size() == 2) {
                // Ends the read at once; what earlier lines added stays in the network.
                return net_.GetErrorLog()->ReportError(kSyntaxError, w[1].c_str(), "(line 1) : ");
            }
        }
        return kNoError;
    }

    int WriteFile(const char* path) override {
        std::ofstream out(path, std::ios::binary);
        if (!out) return net_.GetErrorLog()->ReportError(kFileIoFailed, "OPEN FILE FAILED");
        KVR_userProperties& props = net_.GetUserProperties();
        for (int i = 0; i < props.GetNumberOfProperties(); ++i)
            out << "property " << props.GetPropertyName(i) << " \"" << props.GetPropertyValue(i)
                << "\"\n";
        KVR_intArray handles;
        net_.GetAllNodes(handles);
        for (int i = 0; i < handles.NumItems(); ++i) WriteNode(out, handles[i]);
        // A stream that failed during the writing gives the status without a log entry, unlike the
        // failed open above.
        return out ? kNoError : kFileIoFailed;
    }

  private:
    void Submodel(const std::vector<std::string>& w) {
        KVR_submodelHandler& submodels = *net_.GetSubmodelHandler();
        int parent = w[2] == "-" ? kMain : submodels.FindSubmodel(w[2].c_str());
        int handle = submodels.AddSubmodel(parent, w[1].c_str());
        // A refused submodel is dropped and the read goes on with the next line.
        if (handle < 0) return;
        KVR_submodel& submodel = *submodels.GetSubmodel(handle);
        submodel.GetHeader().SetName(w[3].c_str());
        submodel.GetScreenInfo().GetPosition().SetCenterX(ToInt(w[4]));
        submodel.GetScreenInfo().GetPosition().SetCenterY(ToInt(w[5]));
    }

    // Dispatches on the first word and, for several keys, on the exact word count; a line that
    // fits no branch is ignored. Node h must have both a definition and an extra definition, as
    // the references are taken before the key is looked at.
    void NodeStatement(int h, const std::vector<std::string>& w) {
        KVR_node& node = *net_.GetNode(h);
        KVR_nodeDefinition& definition = *node.GetDefinition();
        KVR_extraDefinition& extra = *node.GetExtraDefinition();
        const std::string& key = w[0];
        if (key == "outcomes") {
            KVR_stringArray names;
            for (size_t i = 1; i < w.size(); ++i) names.Add(w[i].c_str());
            definition.SetNumberOfOutcomes(names);
        } else if (key == "parents") {
            for (size_t i = 1; i < w.size(); ++i) net_.AddArc(net_.FindNode(w[i].c_str()), h);
        } else if (key == "numbers") {
            KVR_doubleArray numbers;
            for (size_t i = 1; i < w.size(); ++i) numbers.Add(std::strtod(w[i].c_str(), nullptr));
            definition.SetDefinitionItems(numbers);
        } else if (key == "strength" && w.size() > 2) {
            // The line strength 1 2 0 1 hands parent 1 the order 2, 0, 1. The cast below makes the
            // statement do nothing for a definition that is not a noisy-MAX.
            KVR_intArray order;
            for (size_t i = 2; i < w.size(); ++i) order.Add(ToInt(w[i]));
            if (auto* noisyMax = dynamic_cast<KVR_noisyMAX*>(&definition))
                noisyMax->SetParentOutcomeStrengths(ToInt(w[1]), order);
        } else if (key == "at" && w.size() == 5) {
            node.GetInfo()->GetScreenInfo().GetPosition().Set(ToInt(w[1]), ToInt(w[2]), ToInt(w[3]),
                                                              ToInt(w[4]));
        } else if (key == "submodel" && w.size() == 2) {
            node.SetSubmodelById(w[1].c_str());
        } else if (key == "faults") {
            KVR_intArray flags;
            for (size_t i = 1; i < w.size(); ++i) flags.Add(ToInt(w[i]));
            extra.SetFaultStates(flags);
        } else if (key == "default" && w.size() == 2) {
            extra.SetDefaultOutcome(ToInt(w[1]));
        } else if (key == "role" && w.size() == 2) {
            // Stored in the field directly with no range check, which is how a type such as 7 gets
            // into a network.
            extra.troubleType = ToInt(w[1]);
        } else if (key == "flags" && w.size() == 4) {
            extra.SetFlags(static_cast<unsigned char>(ToInt(w[1])),
                           static_cast<unsigned char>(ToInt(w[2])),
                           static_cast<unsigned char>(ToInt(w[3])));
        } else if (key == "property" && w.size() == 3) {
            node.GetInfo()->GetUserProperties().AddProperty(w[1].c_str(), w[2].c_str());
        }
    }

    // The leading blanks put the detail lines in the nested form ReadFile expects, and the name is
    // quoted because it may hold blanks or be empty.
    void WriteNode(std::ofstream& out, int h) {
        KVR_node& node = *net_.GetNode(h);
        KVR_nodeDefinition& definition = *node.GetDefinition();
        const char* name = node.GetInfo()->GetHeader().GetName();
        out << "node " << definition.GetType() << " " << node.GetId() << " \"" << (name ? name : "")
            << "\"\n";
        KVR_idArray* outcomes = definition.GetOutcomesNames();
        out << "  outcomes";
        for (int i = 0; outcomes && i < outcomes->NumItems(); ++i) out << " " << (*outcomes)[i];
        out << "\n  parents";
        const KVR_intArray& parents = *net_.GetParents(h);
        for (int i = 0; i < parents.NumItems(); ++i)
            out << " " << net_.GetNode(parents[i])->GetId();
        out << "\n  numbers";
        // A KVR_ciDefinition is written by its parameters, the others by their definition items.
        // The pointer starts as null and the loop tests it, so a definition that sets no array
        // gives a line with only its key.
        KVR_doubleArray* items = nullptr;
        if (auto* ci = dynamic_cast<KVR_ciDefinition*>(&definition))
            items = &ci->GetParameters()->GetItems();
        else
            definition.GetDefinitionItems(&items);
        // Default stream formatting keeps six significant digits: 0.123456789 is written as
        // 0.123457.
        std::ostringstream numbers;
        for (int i = 0; items && i < items->GetSize(); ++i) numbers << " " << (*items)[i];
        out << numbers.str() << "\n  role " << node.GetExtraDefinition()->troubleType << "\n";
        KVR_userProperties& props = node.GetInfo()->GetUserProperties();
        for (int i = 0; i < props.GetNumberOfProperties(); ++i)
            out << "  property " << props.GetPropertyName(i) << " \"" << props.GetPropertyValue(i)
                << "\"\n";
    }

    KVR_network& net_;
};

// The constructor does all the work during static initialisation, so defining one object is
// enough; the object holds no data.
struct Registration {
    Registration() {
        // Value classes the engine does not have yet get a value that holds nothing.
        for (int type : {3, 4, 6, 7}) {
            // A type that already has a maker keeps it, so the double does not displace an
            // existing value class. FindValueType must have an entry for each code in the list, as
            // its answer is dereferenced at once.
            if (KVR_typeFactory::FindValueType(type)->make) continue;
            // Template arguments must be compile-time constants, so the loop's type is mapped to
            // its instance by hand; the last arm serves 7.
            KVR_valueMaker make = type == 3   ? &MakeValue<3>
                                  : type == 4 ? &MakeValue<4>
                                  : type == 6 ? &MakeValue<6>
                                              : &MakeValue<7>;
            KVR_typeFactory::RegisterValue(type, make, nullptr);
        }
        KVR_SetSpeakerFactory(kFormatErgo, &KVR_MakeSpeaker<DoubleSpeaker>);
    }
};

const Registration registration;

}  // namespace
