// Round trips through the engine's XML model format: a network written and read again keeps
// everything the format carries. Each network is dumped as lines of text, one per field the
// format carries, so that a failure shows the field that changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/array.h"
#include "core/base/status_codes.h"
#include "core/cases/evidence_case.h"
#include "core/network/definition_types.h"
#include "core/network/network.h"
#include "core/network/submodel.h"
#include "core/node/extra_definition.h"
#include "core/node/node.h"
#include "core/node/node_cost.h"
#include "core/node/node_definition.h"
#include "core/records/header.h"
#include "core/records/node_info.h"
#include "core/temporal/dynamic_extension.h"
#include "core/temporal/temporal_types.h"
#include "definitions/ci/noisy_adder.h"
#include "definitions/ci/noisy_max.h"
#include "definitions/equation/equation.h"
#include "definitions/gates/cast.h"
#include "definitions/gates/demorgan.h"
#include "definitions/mau/mau.h"
#include "expressions/expression.h"
#include "expressions/parser.h"
#include "formats/format_table.h"
#include "formats/xml/xkvr/xkvr_format.h"
#include "tests/formats/xml/xkvr/xkvr_fixture.h"
#include "tests/support/golden.h"
#include "tests/support/list_builders.h"
#include "tests/support/log_watch.h"
#include "tests/support/model_path.h"
#include "tests/support/scratch_file.h"

namespace {

using vorne_test::Add;
using vorne_test::Def;
using vorne_test::Doubles;
using vorne_test::Ints;
using vorne_test::Strings;

// Maps a null pointer to an empty string, because building a std::string from null is undefined. A
// field that was never set and one set to "" therefore dump alike.
std::string Text(const char* text) {
    return text ? text : "";
}

// The layout block stores a text's line ends as CR LF: a lone LF comes back as CR LF.
std::string LineEnds(const char* text) {
    // Drops every CR first and then puts one before each LF, so "a\nb" and "a\r\nb" both give
    // "a\r\nb". Without the drop, a text that already has CR LF would come out as CR CR LF. The
    // result is stable: applying the function again changes nothing, so the built text and the
    // text read back can both go through it. Null gives an empty string.
    std::string out;
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c == '\r') continue;
        if (*c == '\n') out += '\r';
        out += *c;
    }
    return out;
}

// Works for any array with NumItems() and a streamable operator[], so names, ints and doubles
// share it. An empty array gives an empty string.
template <class Array>
std::string Join(const Array& a) {
    std::ostringstream out;
    // Seventeen significant digits are enough to tell any two doubles apart, so a value such as
    // 1.0 / 3 that changes in its last bit shows up as a difference. Numbers printed with
    // std::to_string elsewhere in the dump carry six decimals instead.
    out.precision(17);
    for (int i = 0; i < a.NumItems(); ++i) out << (i ? " " : "") << a[i];
    return out.str();
}

// Writes node ids rather than handles, since the network read back may number its nodes
// differently. The order of the handles is kept, so swapped parents show as a difference. Every
// handle must belong to net, because the node is used without a null check.
std::string Ids(KVR_network& net, const KVR_intArray& handles) {
    std::string out;
    for (int i = 0; i < handles.NumItems(); ++i)
        out += (i ? " " : "") + Text(net.GetNode(handles[i])->GetId());
    return out;
}

std::string Rect(const KVR_rectangle& r) {
    return std::to_string(r.GetCenterX()) + "," + std::to_string(r.GetCenterY()) + "," +
           std::to_string(r.GetWidth()) + "x" + std::to_string(r.GetHeight());
}

// The colours travel as their low three bytes.
std::string Look(const KVR_screenInfo& s) {
    // A thickness below 1 is raised to 1 before it is printed, so a border of 0 and one of 1 count
    // as the same look. The other values are printed as they are, apart from the colour mask.
    return Rect(s.GetPosition()) + " colour " + std::to_string(s.GetColor() & 0xFFFFFF) +
           " font " + std::to_string(s.GetFontColor() & 0xFFFFFF) + " border " +
           std::to_string(s.GetBorderColor() & 0xFFFFFF) + "/" +
           std::to_string(std::max(1, s.GetBorderThickness()));
}

std::string Documents(const KVR_documentation* d) {
    // A null d yields an empty string: the loop condition tests the pointer before asking for the
    // count. Callers can append the result without checking whether there is any documentation.
    std::string out;
    for (int i = 0; d && i < d->GetNumberOfDocuments(); ++i)
        out += " [" + Text(d->GetTitle(i)) + "|" + Text(d->GetPath(i)) + "]";
    return out;
}

// Writes one definition as several lines, picking what to print by its run-time class. It serves
// both the ordinary definition of a node and its temporal ones. net must be the network that d
// belongs to: parent handles come from d.GetNetwork() but are turned into ids through net.
void DumpDefinition(KVR_network& net, KVR_nodeDefinition& d, std::vector<std::string>& out) {
    const std::string type = std::to_string(d.GetType());
    if (KVR_idArray* names = d.GetOutcomesNames()) out.push_back(type + " outcomes " + Join(*names));
    out.push_back(" parents " + Ids(net, *d.GetNetwork()->GetParents(d.GetHandle())));
    // At most one branch of this chain runs, and the first match wins, so classes with accessors
    // of their own are tried before the generic item array. The last branch needs both a success
    // code and a non-null array; a definition that offers neither form of numbers writes no line
    // here. The separate tests further down add to this line rather than replace it.
    if (auto* ci = dynamic_cast<KVR_ciDefinition*>(&d))
        out.push_back(" parameters " + Join(ci->GetParameters()->GetItems()));
    else if (auto* cast = dynamic_cast<KVR_cast*>(&d))
        out.push_back(" cast " + Join(cast->GetPositiveWeights()) + " / " +
                      Join(cast->GetNegativeWeights()) + " / " +
                      std::to_string(cast->GetBaseline()));
    else if (auto* gate = dynamic_cast<KVR_demorgan*>(&d))
        out.push_back(" demorgan " + Join(gate->GetParentTypes()) + " / " +
                      Join(gate->GetParentWeights()) + " / " +
                      std::to_string(gate->GetPriorBelief()));
    else if (KVR_doubleArray* items = nullptr; d.GetDefinitionItems(&items) == kNoError && items)
        out.push_back(" items " + Join(*items));
    // The strengths are an ordering per parent that the parameter numbers alone don't reveal, so
    // they get lines of their own, in parent order.
    if (auto* noisy = dynamic_cast<KVR_noisyMAX*>(&d))
        for (int i = 0; i < noisy->GetNumberOfParents(); ++i)
            out.push_back(" strengths " + Join(*noisy->GetParentOutcomeStrengths(i)));
    // A utility without an expression table writes nothing here.
    if (auto* mau = dynamic_cast<KVR_mau*>(&d); mau && mau->GetExpressions()) {
        for (int i = 0; i < mau->GetExpressions()->GetNumberOfCells(); ++i) {
            std::string text;
            // Expressions are compared as text, which is why the builder has to store them in the
            // same simplified form that the reader produces.
            KVR_ExpressionToStringSigned(*mau->GetExpressions()->GetCell(i), text);
            out.push_back(" expression " + text);
        }
    }
    // Bounds and interval limits are printed with six decimals: an upper bound of 1.0 / 3 appears
    // as 0.333333. The equation itself is compared as the text it writes.
    if (auto* equation = dynamic_cast<KVR_equation*>(&d)) {
        std::string text;
        equation->GetEquation().WriteText(text);
        out.push_back(" equation " + text + " in " + std::to_string(equation->GetLowerBound()) +
                      " .. " + std::to_string(equation->GetUpperBound()));
        for (const KVR_discInterval& interval : equation->GetDiscIntervals())
            out.push_back(" interval " + interval.id + " " + std::to_string(interval.upperBound));
    }
    if (auto* adder = dynamic_cast<KVR_noisyAdder*>(&d))
        out.push_back(" adder " + std::to_string(adder->GetFunction()) + " " +
                      std::to_string(adder->GetDistinguishedState()) + " / " +
                      Join(adder->GetDistinguishedStates()) + " / " + Join(adder->GetWeights()));
}

// Writes two lines for the node and then one per outcome. The question, repair and comment texts
// go through LineEnds, while labels and names are compared exactly.
void DumpExtra(KVR_extraDefinition& e, std::vector<std::string>& out) {
    out.push_back(" diagnosis " + std::to_string(e.troubleType) + " ranked " +
                  std::to_string(e.ranked) + " mandatory " + std::to_string(e.mandatory) +
                  " showAs " + std::to_string(e.showAs) + " question " + LineEnds(e.question.c_str()));
    // The default outcome counts only while setAsDefault is on. With the flag off the line says
    // "none", whatever number is stored, so a leftover value cannot cause a difference.
    out.push_back(" default " + (e.setAsDefault ? std::to_string(e.GetDefaultOutcome()) : "none") +
                  " faults " + Join(e.GetFaultStates()));
    for (int i = 0; i < e.GetNumberOfEntries(); ++i)
        out.push_back(" outcome " + std::to_string(i) + " label " + Text(e.GetFaultLabels()[i]) +
                      " name " + Text(e.GetFaultName(i)) + " fix " +
                      LineEnds(e.GetStateRepairInfo(i)) + " comment " +
                      LineEnds(e.GetStateComment(i)) + Documents(e.GetDocumentation(i)));
}

// Starts with the node's id and never prints its handle, so networks that number their nodes
// differently can still dump alike. The definition, layout, properties, diagnosis data, costs and
// temporal definitions follow in a fixed order. h must be a valid handle.
void DumpNode(KVR_network& net, int h, std::vector<std::string>& out) {
    KVR_node* node = net.GetNode(h);
    out.push_back("node " + Text(node->GetId()) + " target " + std::to_string(net.IsTarget(h)) +
                  " dynamic " + std::to_string(net.GetDynamicType(h)));
    DumpDefinition(net, *node->GetDefinition(), out);
    KVR_nodeInfo* info = node->GetInfo();
    // A submodel that cannot be found prints as "?", so a node placed nowhere shows in the diff
    // instead of crashing the dump.
    const KVR_submodel* sub = net.GetSubmodelHandler()->GetSubmodel(node->GetSubmodel());
    out.push_back(" in " + Text(sub ? sub->GetId() : "?") + " name " +
                  LineEnds(info->GetHeader().GetName()) + " comment " +
                  LineEnds(info->GetHeader().GetComment()) + " look " +
                  Look(info->GetScreenInfo()) + Documents(&info->GetDocumentation()));
    const KVR_userProperties& p = info->GetUserProperties();
    for (int i = 0; i < p.GetNumberOfProperties(); ++i)
        out.push_back(" property " + Text(p.GetPropertyName(i)) + "=" + Text(p.GetPropertyValue(i)));
    if (KVR_extraDefinition* extra = node->GetExtraDefinition()) DumpExtra(*extra, out);
    // Cost parents come from arcs of their own kind and are listed apart from the definition's
    // parents. The colon separates them from the numbers, so a node without cost parents still has
    // a readable line.
    out.push_back(" cost " + Ids(net, *net.GetParents(h, KVR_network::kCostArc)) + " : " +
                  Join(node->GetCost()->GetCosts().GetItems()));
    // Temporal orders are dumped for plate nodes alone. An anchor such as Season stops here, its
    // dynamic type already being on the first line.
    if (net.GetDynamicType(h) != kTemporalPlate) return;
    KVR_intArray orders, parents;
    net.GetTemporalOrders(h, orders);
    for (int k = 0; k < orders.NumItems(); ++k) {
        net.GetTemporalParents(h, orders[k], parents);
        out.push_back(" order " + std::to_string(orders[k]) + " from " + Ids(net, parents));
        // The temporal definition's own network is passed on instead of net, so that
        // DumpDefinition resolves the parent handles in the network they were taken from. The line
        // above lists the temporal parents, which are handles of net.
        DumpDefinition(*net.GetDynamicExtension()->GetTemporalDefinition(h, orders[k])->GetNetwork(),
                       *net.GetDynamicExtension()->GetTemporalDefinition(h, orders[k]), out);
    }
}

// Writes a heading, one line per evidence entry and one per target. Entries keep the order in
// which the case holds them, so a reordering is a difference.
void DumpCase(KVR_network& net, const KVR_evidenceCase& c, std::vector<std::string>& out) {
    out.push_back("case " + Text(c.GetName()) + " category " + Text(c.GetCategory()) +
                  " description " + Text(c.GetDescription()) + " times " +
                  std::to_string(c.GetCreated()) + " " + std::to_string(c.GetModified()));
    for (int i = 0; i < c.GetNumberOfEvidence(); ++i) {
        // Both the ordinary and the temporal getter are tried on every entry without checking
        // their status. The -1 and the empty pair list are what gets printed if a getter leaves
        // its output alone, so the kind of evidence can be read from the line.
        int node = -1, outcome = -1;
        KVR_evidenceCase::SlicePairs pairs;
        c.GetEvidence(i, node, outcome);
        c.GetTemporalEvidence(i, node, pairs);
        std::string line = " evidence " + Text(net.GetNode(node)->GetId()) + " " +
                           std::to_string(outcome);
        // Temporal evidence prints as slice:outcome, so outcome 0 at slice 3 is written 3:0.
        for (const auto& [slice, o] : pairs)
            line += " " + std::to_string(slice) + ":" + std::to_string(o);
        double value = 0.0;
        // The type test comes first and short-circuits, so a continuous value is asked for only on
        // equation nodes, and printed only if the call succeeds.
        if (IsEquationType(net.GetNode(node)->GetType()) &&
            c.GetContinuousEvidence(i, node, value) == kNoError)
            line += " value " + std::to_string(value);
        out.push_back(line);
    }
    for (int i = 0; i < c.GetNumberOfTargets(); ++i)
        out.push_back(" target " + Text(net.GetNode(c.GetTarget(i))->GetId()));
}

std::vector<std::string> DumpLines(KVR_network& net);

// One text, a field a line, with the line ends inside the fields made visible, so that the
// first differing line names the field.
std::string Dump(KVR_network& net) {
    std::string text;
    for (const std::string& line : DumpLines(net)) {
        // Raw CR and LF inside a field are replaced by visible escapes. That keeps a field with
        // several lines on one line of the dump, so the lines of two dumps stay aligned.
        for (char c : line) text += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
        text += '\n';
    }
    return text;
}

// Gathers the network's own settings first, then the submodels, text boxes, nodes and cases. Nodes
// are sorted by id, but submodels, text boxes and cases keep the order the network gives them, so
// for these the order is part of what is compared.
std::vector<std::string> DumpLines(KVR_network& net) {
    std::vector<std::string> out;
    KVR_header* h = net.Header();
    out.push_back("net " + Text(h->GetId()) + " name " + Text(h->GetName()) + " comment " +
                  LineEnds(h->GetComment()) + " samples " + std::to_string(net.GetNumSamples()) +
                  " " + std::to_string(net.GetDiscSamples()) + " " +
                  std::to_string(net.GetDiscAvoidZero()) + " showAs " +
                  std::to_string(net.GetShowAs()) + " slices " +
                  std::to_string(net.GetNumberOfSlices()));
    const KVR_episParams& e = net.GetEpisParams();
    out.push_back("epis " + std::to_string(e.proplen) + " " + std::to_string(e.numstates3) + " " +
                  std::to_string(e.eps4));
    for (int i = 0; i < net.GetUserProperties().GetNumberOfProperties(); ++i)
        out.push_back("property " + Text(net.GetUserProperties().GetPropertyName(i)) + "=" +
                      Text(net.GetUserProperties().GetPropertyValue(i)));
    // A network without a temporal extension writes no plate line, so gaining or losing the
    // extension in a round trip shows as an extra or missing line.
    if (KVR_dynamicExtension* ext = net.FindDynamicExtension()) {
        KVR_rectangle plate;
        int left = 0, right = 0;
        ext->GetPlateLayout(plate, left, right);
        out.push_back("plate " + Rect(plate) + " " + std::to_string(left) + " " +
                      std::to_string(right));
    }
    KVR_submodelHandler* handler = net.GetSubmodelHandler();
    KVR_intArray all;
    handler->GetAllSubmodels(all);
    for (int i = 0; i < all.NumItems(); ++i) {
        // The main submodel is left out here, where each line names a parent. Its text boxes are
        // still written, because the next loop runs over the full list.
        if (all[i] == KVR_network::kMainSubmodel) continue;
        KVR_submodel* s = handler->GetSubmodel(all[i]);
        out.push_back("submodel " + Text(s->GetId()) + " under " +
                      Text(handler->GetSubmodel(handler->GetParent(all[i]))->GetId()) + " name " +
                      LineEnds(s->GetHeader().GetName()) + " comment " +
                      LineEnds(s->GetHeader().GetComment()) + " look " + Look(s->GetScreenInfo()) +
                      " window " + Rect(s->GetWindowPosition()));
    }
    for (int i = 0; i < all.NumItems(); ++i) {
        const KVR_textBoxList& boxes = handler->GetSubmodel(all[i])->GetTextBoxes();
        for (int b = 0; b < boxes.GetNumberOfBoxes(); ++b)
            out.push_back("textbox " + Text(handler->GetSubmodel(all[i])->GetId()) + " " +
                          Rect(boxes.GetPositions()[b]) + " " + LineEnds(boxes.GetTexts()[b]));
    }
    // Pairing the id with the handle lets the sort order nodes by name while the handle stays
    // available for DumpNode. Without the sort, a reader that creates nodes in another order would
    // make the dumps differ though the networks hold the same.
    std::vector<std::pair<std::string, int>> nodes;
    for (int n = net.GetFirstNode(); n >= 0; n = net.GetNextNode(n))
        nodes.emplace_back(Text(net.GetNode(n)->GetId()), n);
    std::sort(nodes.begin(), nodes.end());
    for (const auto& [id, n] : nodes) DumpNode(net, n, out);
    for (int i = 0; i < net.GetNumberOfCases(); ++i) DumpCase(net, *net.GetCase(i), out);
    return out;
}

// Font and border get different colours, so a mix-up of the two fields shows. The thickness of 2
// lies above the minimum of 1 that Look applies, so a lost thickness shows as well.
void SetLook(KVR_screenInfo& s, int x, int y, int color) {
    s.GetPosition().Set(x, y, 81, 40);
    s.SetColor(color);
    s.SetFontColor(0x0000FF);
    s.SetBorderColor(0x00FF00);
    s.SetBorderThickness(2);
}

// Adds one or more nodes for each kind of discrete definition. Parents are added before the nodes
// that name them, and the later builders find these nodes by id.
void BuildNodes(KVR_network& net) {
    Add(net, kTypeCpt, "Rain", {}, {"yes", "no"});
    Def(net, "Rain")->SetDefinitionItems(Doubles({0.2, 0.8}));
    Add(net, kTypeCpt, "Season", {}, {"summer", "winter", "spring"});
    Def(net, "Season")->SetDefinitionItems(Doubles({0.25, 0.5, 0.25}));
    Add(net, kTypeTruthTable, "Wet", {"Rain", "Season"}, {"wet", "dry"});
    // One outcome name per combination of parent outcomes: 2 for Rain times 3 for Season makes 6.
    Def(net, "Wet")->SetDefinitionStrings(Strings({"dry", "wet", "wet", "dry", "dry", "dry"}));
    Add(net, kTypeList, "Go", {}, {"go", "stay"});
    Add(net, kTypeTable, "Gain", {"Go", "Wet"});
    // Go and Wet have two outcomes each, which gives four utilities. 1.0 / 3 has no finite decimal
    // form and 2e-300 needs an exponent, so a writer that rounds or uses fixed decimals would
    // change the dump.
    Def(net, "Gain")->SetDefinitionItems(Doubles({10, -5, 1.0 / 3, 2e-300}));
    Add(net, kTypeCast, "Cause", {});
    static_cast<KVR_cast*>(Def(net, "Cause"))->SetBaseline(0.4);
    Add(net, kTypeCast, "Effect", {"Cause"});
    auto* effect = static_cast<KVR_cast*>(Def(net, "Effect"));
    effect->SetPositiveWeights(Doubles({0.3}));
    effect->SetNegativeWeights(Doubles({-0.7}));
    effect->SetBaseline(0.6);
    Add(net, kTypeDeMorgan, "Leak", {});
    Add(net, kTypeDeMorgan, "Gate", {"Leak"});
    auto* gate = static_cast<KVR_demorgan*>(Def(net, "Gate"));
    gate->SetParentTypes(Ints({2}));
    gate->SetParentWeights(Doubles({0.9}));
    gate->SetPriorBelief(0.1);
    Add(net, kTypeNoisyMax, "Max", {"Season", "Rain"}, {"on", "off"});
    auto* noisy = static_cast<KVR_noisyMAX*>(Def(net, "Max"));
    // Parent 0 is Season, the first in the list, and the array holds one entry for each of its
    // three outcomes. The order 2, 0, 1 differs from the plain 0, 1, 2, so strengths that are lost
    // on the way are noticed.
    noisy->SetParentOutcomeStrengths(0, Ints({2, 0, 1}));
    // Twelve numbers, in pairs for "on" and "off": three pairs for Season's outcomes, two for
    // Rain's and a last one, 0.1 and 0.9, for the leak. Each pair sums to 1.
    noisy->SetDefinitionItems(
        Doubles({0.7, 0.3, 0.6, 0.4, 0, 1, 0.2, 0.8, 0, 1, 0.1, 0.9}));
    Add(net, kTypeNoisyAdder, "Adder", {"Rain"}, {"hi", "mid", "lo"});
    auto* adder = static_cast<KVR_noisyAdder*>(Def(net, "Adder"));
    adder->SetFunction(KVR_noisyAdder::kSingleFault);
    adder->SetDistinguishedState(1);
    adder->SetParentDistinguishedState(0, 0);
    adder->SetWeights(Doubles({0.5, 2}));
}

// Equations over each other, and multi-attribute utilities over Gain: by weights and by one
// expression per outcome of Go.
void BuildContinuousAndUtilities(KVR_network& net) {
    // The builders return void because the ASSERT macros of GoogleTest can only be used in void
    // functions. Flow is added first, as Level's equation refers to it.
    Add(net, kTypeEquation, "Flow", {});
    ASSERT_EQ(static_cast<KVR_equation*>(Def(net, "Flow"))->SetEquation("Flow=Uniform(0,4)"),
              kNoError);
    Add(net, kTypeEquation, "Level", {});
    auto* level = static_cast<KVR_equation*>(Def(net, "Level"));
    ASSERT_EQ(level->SetEquation("Level=Flow^2/3-1"), kNoError);
    // Flow runs from 0 to 4, so Flow^2/3-1 runs from -1 to about 4.33, and these bounds enclose
    // that range.
    level->SetBounds(-1, 5.25);
    ASSERT_EQ(level->SetDiscIntervals({{"low", 0.125}, {"mid", 1.0 / 3}, {"high", 0}}), kNoError);
    Add(net, kTypeTable, "Fee", {});
    Def(net, "Fee")->SetDefinitionItems(Doubles({-4}));
    Add(net, kTypeMau, "Total", {"Gain", "Fee"});
    // One weight per parent: 0.75 for Gain and 0.25 for Fee.
    ASSERT_EQ(Def(net, "Total")->SetDefinitionItems(Doubles({0.75, 0.25})), kNoError);
    Add(net, kTypeMau, "Score", {"Go"});
    auto* score = static_cast<KVR_mau*>(Def(net, "Score"));
    KVR_mau::ExpressionTable table;
    ASSERT_EQ(score->MakeExpressionTable(table), kNoError);
    // Simplified, as the reader stores them: the text of an expression read is the simplified
    // one (2*Total for Total*2).
    table.SetCell(0, KVR_ParseAndSimplify("Total*2-Fee", true));
    // Cell 1 belongs to the second outcome of Go, "stay". The leading minus over a sum checks that
    // signs and brackets survive being written as text and parsed again.
    table.SetCell(1, KVR_ParseAndSimplify("-(Gain+Fee)", true));
    std::string message;
    // The message is streamed into the assertion so that a refused table reports its reason along
    // with the status code.
    ASSERT_EQ(score->SetExpressions(&table, &message), kNoError) << message;
}

// Fills the diagnostic fields of Rain with values that DumpExtra prints, and adds target and cost
// data to Wet and Go. It relies on the nodes from BuildNodes.
void BuildDiagnosis(KVR_network& net) {
    KVR_node* rain = net.GetNode(net.FindNode("Rain"));
    rain->GetInfo()->GetUserProperties().AddProperty("unit", "mm\\day");
    rain->GetInfo()->GetDocumentation().AddDocument("Guide", "rain.html");
    KVR_extraDefinition* extra = rain->GetExtraDefinition();
    extra->troubleType = KVR_extraDefinition::kTarget;
    extra->ranked = 1;
    extra->mandatory = 1;
    extra->showAs = 1;
    extra->question = "Is it\r\nraining?";
    extra->SetFaultState(0, 1);
    extra->SetDefaultOutcome(1);
    // Without this flag the dump would print "none" and the default outcome set above would go
    // unchecked.
    extra->setAsDefault = 1;
    extra->SetFaultLabel(0, "RainFault");
    extra->SetFaultName(0, "Heavy rain");
    extra->SetStateRepairInfo(0, "take an\r\numbrella");
    // The angle brackets, ampersand and quotes are characters with a meaning in XML, so this text
    // survives only if the writer escapes them and the reader undoes it.
    extra->SetStateComment(1, "dry <day> & \"sun\"");
    extra->GetDocumentation(1)->AddDocument("Sun", "sun.html");
    net.GetNode(net.FindNode("Wet"))->GetExtraDefinition()->troubleType =
        KVR_extraDefinition::kObservation;
    net.SetTarget(net.FindNode("Wet"));
    // The arc comes before the costs, because it makes Season a cost parent of Wet and so calls
    // for three costs, one per season. Go has no cost parent and takes a single number.
    EXPECT_EQ(net.AddCostArc(net.FindNode("Season"), net.FindNode("Wet")), kNoError);
    // 4 * DBL_MIN is about 8.9e-308, close to the smallest normal double, so it tests number
    // output and parsing near the end of the range.
    net.GetNode(net.FindNode("Wet"))->GetCost()->SetCosts(Doubles({1.5, 4 * DBL_MIN, 3}));
    net.GetNode(net.FindNode("Go"))->GetCost()->SetCosts(Doubles({2.5}));
}

// Submodels three deep, each with a text box; nodes spread over them.
void BuildLayout(KVR_network& net) {
    KVR_submodelHandler* handler = net.GetSubmodelHandler();
    int parent = KVR_network::kMainSubmodel;
    const char* ids[] = {"Outer", "Middle", "Inner"};
    const char* members[] = {"Season", "Gain", "Max"};
    // Position and colour shift with the level, from -3, 7 to -5, 9, so two submodels swapped by
    // the reader would differ in more than their ids. The coordinates include negative ones.
    for (int level = 0; level < 3; ++level) {
        const int sub = handler->AddSubmodel(parent, ids[level]);
        ASSERT_GE(sub, 0);
        KVR_submodel* s = handler->GetSubmodel(sub);
        s->GetHeader().SetName((std::string("Level ") + ids[level]).c_str());
        s->GetHeader().SetComment("deep\\er\r\nstill");
        SetLook(s->GetScreenInfo(), -3 - level, 7 + level, 0x102030 + level);
        s->GetWindowPosition().Set(400, 300, 800, 601);
        s->GetTextBoxes().AddTextBox(KVR_rectangle(-5, 9, 31, 11), "box\r\nof\ttext");
        net.GetNode(net.FindNode(members[level]))->SetSubmodel(sub);
        // Makes the next submodel a child of this one, which yields Inner under Middle under
        // Outer.
        parent = sub;
    }
    // Side gets no nodes, name or look, so the round trip also covers a submodel that nothing
    // refers to. The text box added to the main submodel next is empty for a similar check on
    // texts.
    handler->AddSubmodel(KVR_network::kMainSubmodel, "Side");
    handler->GetSubmodel(KVR_network::kMainSubmodel)
        ->GetTextBoxes()
        .AddTextBox(KVR_rectangle(0, 0, 10, 10), "");
    int x = 0;
    // Runs over every node present at this point, so each node has to be added before this builder
    // is called. Nodes are 97 apart in x, and y is the negated half cut towards zero: the second
    // node lies at 97, -48.
    for (int h = net.GetFirstNode(); h >= 0; h = net.GetNextNode(h), x += 97) {
        KVR_nodeInfo* info = net.GetNode(h)->GetInfo();
        SetLook(info->GetScreenInfo(), x, -x / 2, 0xABCDEF);
        info->GetHeader().SetName((std::string(net.GetNode(h)->GetId()) + " name").c_str());
    }
    net.GetNode(net.FindNode("Go"))->GetInfo()->GetHeader().SetComment("first\r\nsecond");
}

// Adds three plate nodes, makes Season an anchor, and links the plate nodes across slices. Node
// types come first, then the arcs, then the definitions that the arcs bring about.
void BuildTemporal(KVR_network& net) {
    Add(net, kTypeCpt, "P", {}, {"p0", "p1"});
    Add(net, kTypeTruthTable, "D", {"P"}, {"d0", "d1"});
    Add(net, kTypeNoisyMax, "Q", {"P"}, {"q0", "q1"});
    // P is the parent of D and Q, so it has to be last in the list.
    for (const char* id : {"D", "Q", "P"})  // a plate node has plate children only
        ASSERT_EQ(net.SetDynamicType(net.FindNode(id), kTemporalPlate), kNoError) << id;
    ASSERT_EQ(net.SetDynamicType(net.FindNode("Season"), kTemporalAnchor), kNoError);
    net.SetNumberOfSlices(6);
    const int p = net.FindNode("P"), d = net.FindNode("D"), q = net.FindNode("Q");
    ASSERT_EQ(net.AddTemporalArc(p, p, 1), kNoError);
    ASSERT_EQ(net.AddTemporalArc(d, d, 1), kNoError);
    ASSERT_EQ(net.AddTemporalArc(q, q, 1), kNoError);
    // Together with its own arc of order 1, this gives Q temporal parents at two orders, so
    // DumpNode writes two blocks for it.
    ASSERT_EQ(net.AddTemporalArc(p, q, 2), kNoError);
    KVR_dynamicExtension* ext = net.GetDynamicExtension();
    // The definition at order 1 exists through the arc from P to itself, so it can be fetched only
    // after that arc is added. Two previous states times two outcomes give four numbers, in pairs
    // that sum to 1.
    ext->GetTemporalDefinition(p, 1)->SetDefinitionItems(Doubles({0.9, 0.1, 0.3, 0.7}));
    ASSERT_EQ(ext->GetTemporalDefinition(d, 1)->SetDefinitionInts(Ints({1, 0, 0, 1})), kNoError);
    ext->SetPlateLayout(KVR_rectangle(-11, 20, 301, 150), 40, 60);
    net.GetNode(p)->GetExtraDefinition()->showAs = 0;
}

// Needs the complete network, including the plate nodes and slice count from BuildTemporal, since
// evidence and targets are set by node handle.
void BuildCases(KVR_network& net) {
    KVR_evidenceCase* c = net.AddCase("Morning");
    c->SetCategory("daily");
    c->SetDescription("first\tcase\\x");
    // The first time does not fit in 32 bits and the second is negative, so both survive only if
    // times are carried as signed 64-bit numbers.
    c->SetCreated(4102444800123LL);
    c->SetModified(-5);
    c->AddEvidence(net.FindNode("Rain"), 1);
    c->AddTemporalEvidence(net.FindNode("P"), 1, 1);
    // The outcome comes before the slice: this is outcome 0 at slice 3. P has just two outcomes,
    // so 3 can only be the slice, and it lies within the six slices set earlier.
    c->AddTemporalEvidence(net.FindNode("P"), 0, 3);
    c->AddEvidence(net.FindNode("Q"), 0);  // ordinary evidence on a plate node
    c->AddContinuousEvidence(net.FindNode("Level"), 0.1);
    c->AddTarget(net.FindNode("Wet"));
    c->AddTarget(net.FindNode("Go"));
    // A case without evidence or targets dumps as its heading line alone and must still come back.
    net.AddCase("Empty");
}

// The order of the builders matters. BuildNodes supplies nodes that the next ones look up by id,
// BuildLayout loops over every node and so follows the last builder that adds any, and BuildCases
// refers to nodes from several of them.
void BuildRichNetwork(KVR_network& net) {
    net.Header()->SetId("Rich");
    net.Header()->SetName("Rich \\ net");
    net.Header()->SetComment("network\r\ncomment");
    // Property values are dumped without LineEnds, so this lone LF has to come back as a lone LF,
    // unlike the line ends in names and comments.
    net.GetUserProperties().AddProperty("author", "someone\nelse <x>");
    net.GetUserProperties().AddProperty("empty", "");
    net.SetNumSamples(777);
    net.SetDiscSamples(1234);
    net.SetDiscAvoidZero(0);
    net.SetShowAs(2);
    KVR_episParams epis;
    epis.proplen = 7;
    // Prints as 0.000020 in the dump, so it is still visible at six decimals. Fields of epis that
    // are not set here keep their defaults.
    epis.eps4 = 0.00002;
    ASSERT_EQ(net.SetEpisParams(epis), kNoError);
    BuildNodes(net);
    BuildContinuousAndUtilities(net);
    BuildDiagnosis(net);
    BuildTemporal(net);
    BuildLayout(net);
    BuildCases(net);
}

// Reads a file and also requires that nothing was logged, so a read that succeeds with a warning
// still fails the test. The watch is created before ReadFile in order to catch its messages.
void ReadBack(const std::string& path, int format, KVR_network& net) {
    LogWatch watch;
    ASSERT_EQ(net.ReadFile(path.c_str(), format, nullptr), kNoError);
    EXPECT_EQ(watch.Lines(), std::vector<std::string>{});
}

TEST(XkvrRoundTrip, ARichNetworkWrittenAndReadKeepsEverythingTheFormatCarries) {
    KVR_network net;
    BuildRichNetwork(net);
    // Dumped before the file is written, so the comparison is against the network as built, even
    // if writing were to alter it.
    const std::string built = Dump(net);
    const std::string first = ScratchPath("first.xkvr");
    ASSERT_EQ(net.WriteFile(first.c_str(), kFormatXkvr, nullptr), kNoError);

    KVR_network back;
    ReadBack(first, kFormatByExtension, back);
    // An empty difference means the dumps are equal. Dump treats LF and CR LF alike in names and
    // comments, which is why the raw header texts are compared separately below.
    EXPECT_EQ(FirstDifference(Dump(back), built), "");
    // CR LF texts come back byte for byte, and the temporal outcomes keep the plate's names.
    EXPECT_STREQ(back.Header()->GetComment(), "network\r\ncomment");
    EXPECT_STREQ(back.Header()->GetName(), "Rich \\ net");
    EXPECT_EQ(back.GetCase(0)->GetCreated(), 4102444800123LL);

    // Written again, the file is the same to the byte.
    const std::string second = ScratchPath("second.xkvr");
    // Writes the network that was read, not the one that was built. Equal bytes show that reading
    // and writing settle at once, and they also cover details of the file that Dump does not
    // print.
    ASSERT_EQ(back.WriteFile(second.c_str(), kFormatXkvr, nullptr), kNoError);
    EXPECT_EQ(FirstDifference(ReadWhole(second), ReadWhole(first)), "");
}

// Takes a model from the text format through XML and back to text, then compares the last network
// with the first. A loss in either XML step or in the final text step appears as a differing line.
TEST(XkvrRoundTrip, ATextModelThroughTheXmlFormatReadsBackTheSame) {
    KVR_network text;
    ReadBack(Fixture("formats/text/kvr/models/mixed.kvr"), kFormatByExtension, text);
    const std::string xml = ScratchPath("mixed.xkvr");
    ASSERT_EQ(text.WriteFile(xml.c_str(), kFormatXkvr, nullptr), kNoError);
    KVR_network fromXml;
    // The format is named explicitly here and for the last read, while the first read picks it by
    // the file's extension, so both ways of choosing a reader are used.
    ReadBack(xml, kFormatXkvr, fromXml);
    const std::string again = ScratchPath("again.kvr");
    ASSERT_EQ(fromXml.WriteFile(again.c_str(), kFormatKvr, nullptr), kNoError);
    KVR_network back;
    ReadBack(again, kFormatKvr, back);
    EXPECT_EQ(FirstDifference(Dump(back), Dump(text)), "");
}

}  // namespace
