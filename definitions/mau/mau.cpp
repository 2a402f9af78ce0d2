#include "definitions/mau/mau.h"

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/base/limits.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "core/node/parent_table.h"
#include "expressions/simplify.h"

namespace vorne {

namespace {

// SetExpressions' answer for a refused cell.
constexpr int kExpressionRefused = kFailure;

// The variables added up in the order given: ((a + b) + c) + ..., the spelling every sum of
// the identifiers takes. A list longer than an expression may nest is added up in pairs, so
// that no walk over the tree goes deeper than the parser would let a text go.
KVR_expressionPtr SumOfVariables(const std::vector<std::string>& names) {
    if (names.size() <= static_cast<size_t>(kMaxExpressionNesting))
        return KVR_BuildSumOfVariables(names);
    std::vector<KVR_expressionPtr> terms;
    terms.reserve(names.size());
    for (const std::string& name : names) terms.push_back(std::make_unique<KVR_variable>(name));
    while (terms.size() > 1) {
        std::vector<KVR_expressionPtr> pairs;
        pairs.reserve(terms.size() / 2 + 1);
        for (size_t i = 0; i + 1 < terms.size(); i += 2)
            pairs.push_back(std::make_unique<KVR_operatorPlus>(std::move(terms[i]),
                                                               std::move(terms[i + 1])));
        if (terms.size() % 2) pairs.push_back(std::move(terms.back()));
        terms.swap(pairs);
    }
    return std::move(terms.front());
}

int DepthOf(const KVR_expression& e) {
    long nodes = 0;
    int depth = 0;
    MeasureTree(e, LONG_MAX, nodes, depth);
    return depth;
}

}  // namespace

// The identifiers a multi-attribute node's expressions may name: every utility or
// multi-attribute node of the network that is neither the node itself nor one of its
// descendants (naming one would close a cycle), in ascending handle order.
std::vector<std::string> MauAllowedNodes(KVR_network& net, int node) {
    std::vector<char> excluded(static_cast<size_t>(net.GetCapacity()), 0);
    KVR_intArray descendants;
    net.GetDescendants(node, descendants);
    for (int i = 0; i < descendants.NumItems(); ++i)
        if (descendants[i] >= 0 && descendants[i] < net.GetCapacity())
            excluded[static_cast<size_t>(descendants[i])] = 1;
    std::vector<std::string> ids;
    for (int h = net.GetFirstNode(); h >= 0; h = net.GetNextNode(h)) {
        if (h == node || excluded[static_cast<size_t>(h)]) continue;
        const char* id = net.GetNode(h)->GetId();
        if (id && IsUtilityType(KVR_nodePart::DefinitionTypeOf(&net, h))) ids.emplace_back(id);
    }
    return ids;
}

// Visits the variables of expressions: collects every identifier they name and, given an
// allowed list, checks each one against it, keeping the first refusal's reason.
class MauVarVisitor : public KVR_variableVisitor {
  public:
    MauVarVisitor(KVR_network* net, int node, const std::vector<std::string>* allowed)
        : net_(net), node_(node), checking_(allowed != nullptr) {
        if (allowed) allowed_.insert(allowed->begin(), allowed->end());
    }

    void Visit(KVR_variable& variable) override {
        const std::string& id = variable.GetName();
        if (checking_ && message_.empty()) CheckIdentifier(id);
        referenced_.insert(id);
    }

    // Exact, case-sensitive comparisons throughout.
    bool CheckIdentifier(const std::string& id) {
        if (allowed_.count(id)) return true;
        KVR_node* self = net_ ? net_->GetNode(node_) : nullptr;
        const char* own = self ? self->GetId() : nullptr;
        if (own && id == own)
            Refuse("self-references not allowed");
        else if (net_ && net_->FindNode(id.c_str()) >= 0)
            Refuse("only non-descendant utility/ALU/MAU nodes are allowed");
        else
            Refuse("unknown identifier");
        return false;
    }
    void Refuse(const char* message) {
        if (message_.empty()) message_ = message;
    }

    bool HasMessage() const { return !message_.empty(); }
    const std::string& Message() const { return message_; }
    // Ascending byte order (std::string compares its chars as unsigned).
    const std::set<std::string>& Referenced() const { return referenced_; }

  private:
    KVR_network* net_;
    int node_;
    bool checking_;
    std::unordered_set<std::string> allowed_;
    std::string message_;
    std::set<std::string> referenced_;
};

}  // namespace vorne

using vorne::MauVarVisitor;

// ---- life cycle ----

KVR_mau::KVR_mau(int handle, KVR_network* net) : KVR_nodeDefinition(handle, net) {
    KVR_mau::RebuildFromParents();
    KVR_mau::CheckReadiness(0);
}

KVR_mau::KVR_mau(const KVR_mau& other) : KVR_nodeDefinition(other) {
    // As for the other definitions, a copy tells no network: the one it is linked to is still
    // its source's.
    if (other.IsReady() && ConvertContent(const_cast<KVR_mau*>(&other)) == 0)
        FinishConversion(false);
    KVR_mau::CheckReadiness(0);
}

KVR_mau::~KVR_mau() {
    expressions_.reset();
    weights_.CleanUp();
}

int KVR_mau::CleanUp(int deep) {
    if (deep) {
        weights_.CleanUp();
        decisions_.CleanUp();
        utilities_.CleanUp();
    }
    expressions_.reset();
    return KVR_mau::CheckReadiness(0);
}

int KVR_mau::CheckReadiness(int) {
    SetReady();
    return 0;
}

int KVR_mau::CheckConsistency(int) {
    SetConsistent();
    return 0;
}

int KVR_mau::RebuildFromParents() {
    weights_.CleanUp();
    decisions_.Flush();
    utilities_.Flush();
    expressions_.reset();
    OfferParents(GetNetwork(), GetHandle(), [this](int p) { return AddParent(p); });
    return 0;
}

// ---- editing the tables ----

int KVR_mau::InsertionPosition(const KVR_intArray& list, int p) const {
    // list is the part of the parent list it records, in the same order: one walk over both.
    const KVR_intArray& parents = *GetNetwork()->GetParents(GetHandle());
    int pos = 0;
    for (int i = 0; i < parents.NumItems() && parents[i] != p; ++i)
        if (pos < list.NumItems() && parents[i] == list[pos]) ++pos;
    return pos;
}

template <class WeightsOp, class ExpressionsOp>
int KVR_mau::EditTables(WeightsOp weightsOp, ExpressionsOp expressionsOp) {
    KVR_Dmatrix weights;
    int status = weights.Assign(weights_);
    if (status || (status = weightsOp(weights))) return status;
    // The weights are changed last: a refused expression edit leaves both tables as they were.
    if (expressions_ && (status = expressions_->Follow(expressionsOp))) return status;
    weights_.Swap(weights);
    return kNoError;
}

template <class WeightsOp>
int KVR_mau::EditWeights(WeightsOp weightsOp) {
    KVR_Dmatrix weights;
    int status = weights.Assign(weights_);
    if (status || (status = weightsOp(weights))) return status;
    weights_.Swap(weights);
    return kNoError;
}

KVR_intArray KVR_mau::ExpressionSizes() const {
    KVR_intArray sizes;
    for (int i = 0; i < decisions_.NumItems(); ++i) {
        int n = i < weights_.GetNumberOfDimensions() ? weights_.GetDimensions()[i]
                                                     : OutcomeCountOf(GetNetwork(), decisions_[i]);
        sizes.Add(n > 0 ? n : 1);
    }
    if (sizes.NumItems() == 0) sizes.Add(1);
    return sizes;
}

void KVR_mau::ResetTables() {
    KVR_intArray sizes;
    for (int i = 0; i < decisions_.NumItems(); ++i) {
        int n = OutcomeCountOf(GetNetwork(), decisions_[i]);
        sizes.Add(n > 0 ? n : 1);
    }
    if (utilities_.NumItems() > 0) sizes.Add(utilities_.NumItems());
    weights_.CleanUp();
    if (sizes.NumItems() > 0 && weights_.Setup(sizes) == kNoError) weights_.FillWith(1.0);
    if (expressions_ && expressions_->Setup(ExpressionSizes()) != kNoError) expressions_.reset();
}

int KVR_mau::MakeExpressionTable(ExpressionTable& out) const {
    return out.Setup(ExpressionSizes());
}

// ---- parents ----

int KVR_mau::AddParent(int parent) {
    // Putting back the arcs of a failed SetExpressions: the tables are restored whole after.
    if (restoring_) return kNoError;
    KVR_network* net = GetNetwork();
    if (!net || !net->IsValidNodeHandle(parent) || decisions_.IsInList(parent) ||
        utilities_.IsInList(parent))
        return kOutOfRange;
    int type = DefinitionTypeOf(net, parent);
    int status = type == kTypeList       ? AddDecisionParent(parent)
                 : IsUtilityType(type) ? AddUtilityParent(parent)
                                         : kOutOfRange;
    if (status) return status;
    CheckReadiness(0);
    return kNoError;
}

int KVR_mau::AddDecisionParent(int p) {
    int n = OutcomeCountOf(GetNetwork(), p);
    int pos = InsertionPosition(decisions_, p);
    bool first = decisions_.NumItems() == 0;
    if (int status = decisions_.Insert(pos, p)) return status;
    int status = EditTables(
        [&](KVR_Dmatrix& w) {
            int s = w.AddDimension(pos, n);
            // The first parent of all: a decision with nothing to weigh yet.
            if (!s && w.GetNumberOfDimensions() == 1) w.FillWith(1.0);
            return s;
        },
        [&](KVR_Dmatrix& m) {
            if (!first) return m.AddDimension(pos, n);
            // The table without decision parents has the one cell [1], which every outcome of
            // the first decision parent copies.
            int s = m.Setup(&n, 1);
            if (!s) m.FillWith(0.0);
            return s;
        });
    if (status) decisions_.Delete(pos);
    return status;
}

int KVR_mau::AddUtilityParent(int p) {
    std::string id = NodeIdOf(GetNetwork(), p);
    // Each new parent adds one level to every expression (e + p): past the nesting the parser
    // allows, the walks over the trees would no longer be bounded.
    if (expressions_)
        for (int i = 0; i < expressions_->GetNumberOfCells(); ++i)
            if (vorne::DepthOf(*expressions_->GetCell(i)) + 1 > vorne::kMaxExpressionNesting)
                return kOutOfMemory;
    int pos = InsertionPosition(utilities_, p);
    bool first = utilities_.NumItems() == 0;
    if (int status = utilities_.Insert(pos, p)) return status;
    int status = EditWeights([&](KVR_Dmatrix& w) {
        if (first) {
            int s = w.AddDimension(w.GetNumberOfDimensions(), 1);
            if (!s) w.FillWith(1.0);
            return s;
        }
        int last = w.GetNumberOfDimensions() - 1;
        int s = w.AddOutcome(last);
        return s ? s : w.ShiftDataUpwards(last, pos, 1.0);
    });
    if (status) {
        utilities_.Delete(pos);
        return status;
    }
    if (expressions_)
        expressions_->Transform(
            [&](KVR_expressionPtr e) { return KVR_AddVariableTerm(std::move(e), id); });
    return kNoError;
}

int KVR_mau::RemoveParent(int parent) {
    int pos = decisions_.FindPosition(parent);
    if (pos >= 0) {
        RemoveDecisionParent(pos);
        // The expressions of the parent's other outcomes are gone, and with them perhaps the
        // last mention of a utility parent. The tables are complete again by now: the arcs
        // this removes call back into this definition.
        RecheckExpressions();
    } else if ((pos = utilities_.FindPosition(parent)) >= 0) {
        RemoveUtilityParent(pos);
    }
    // A parent that never entered the weights leaves them as they are.
    CheckReadiness(0);
    return kNoError;
}

int KVR_mau::RemoveDecisionParent(int pos) {
    bool only = decisions_.NumItems() == 1;
    int status = EditTables([&](KVR_Dmatrix& w) { return w.RemoveDimension(pos, 0); },
                            [&](KVR_Dmatrix& m) {
                                if (!only) return m.RemoveDimension(pos, 0);
                                int one = 1;
                                int s = m.Setup(&one, 1);
                                if (!s) m.FillWith(0.0);
                                return s;
                            });
    decisions_.Delete(pos);
    // The arc goes whatever this answers: tables that cannot follow start over in its shape.
    if (status) ResetTables();
    return status;
}

int KVR_mau::RemoveUtilityParent(int pos) {
    bool only = utilities_.NumItems() == 1;
    std::string id = NodeIdOf(GetNetwork(), utilities_[pos]);
    int status = EditWeights([&](KVR_Dmatrix& w) {
        int last = w.GetNumberOfDimensions() - 1;
        if (only) return w.RemoveDimension(last, 0);
        int s = w.ShiftDataDownwards(last, pos);
        return s ? s : w.ShrinkDimension(last);
    });
    utilities_.Delete(pos);
    if (status) ResetTables();
    DropFromExpressions(id);
    return status;
}

void KVR_mau::DropFromExpressions(const std::string& id) {
    if (!expressions_ || id.empty()) return;
    expressions_->Transform([&](KVR_expressionPtr e) {
        std::vector<std::string> names;
        KVR_GetVariableNames(*e, names);
        auto named = std::find(names.begin(), names.end(), id);
        if (named == names.end()) return e;
        names.erase(named);
        std::sort(names.begin(), names.end());
        return vorne::SumOfVariables(names);
    });
}

void KVR_mau::RecheckExpressions() {
    KVR_network* net = GetNetwork();
    if (!expressions_ || !net) return;
    MauVarVisitor visitor(net, GetHandle(), nullptr);
    for (int i = 0; i < expressions_->GetNumberOfCells(); ++i)
        expressions_->GetCell(i)->Accept(visitor);
    // Each removal calls back into RemoveParent and edits the list: walk a copy.
    KVR_intArray utilities(utilities_);
    for (int i = 0; i < utilities.NumItems(); ++i)
        if (!visitor.Referenced().count(NodeIdOf(net, utilities[i])))
            net->RemoveArc(utilities[i], GetHandle());
}

int KVR_mau::RemoveInvalidParents() {
    KVR_network* net = GetNetwork();
    if (!net || !net->IsValidNodeHandle(GetHandle())) return kNoError;
    KVR_intArray parents(*net->GetParents(GetHandle()));
    for (int i = 0; i < parents.NumItems(); ++i) {
        int type = DefinitionTypeOf(net, parents[i]);
        if (IsDiscreteType(type) && type != kTypeList)
            net->RemoveArc(parents[i], GetHandle());
    }
    return kNoError;
}

int KVR_mau::ParentOutcomeInserted(int parent, int pos) {
    int d = decisions_.FindPosition(parent);
    if (d < 0) return kNoError;
    int status = EditTables(
        [&](KVR_Dmatrix& w) {
            int s = w.AddOutcome(d);
            return s ? s : w.ShiftDataUpwards(d, pos, 1.0);
        },
        [&](KVR_Dmatrix& m) {
            // The new cells name cell 0: they copy the table's first expression.
            int s = m.AddOutcome(d);
            return s ? s : m.ShiftDataUpwards(d, pos, 0.0);
        });
    CheckReadiness(0);
    return status;
}

int KVR_mau::ParentOutcomeRemoved(int parent, int pos) {
    int d = decisions_.FindPosition(parent);
    if (d < 0) return kNoError;
    auto close = [&](KVR_Dmatrix& m) {
        int s = m.ShiftDataDownwards(d, pos);
        return s ? s : m.ShrinkDimension(d);
    };
    int status = EditTables(close, close);
    if (!status) RecheckExpressions();
    CheckReadiness(0);
    return status;
}

int KVR_mau::ParentOutcomesReordered(int parent, const KVR_intArray& order) {
    int d = decisions_.FindPosition(parent);
    if (d < 0) return kNoError;
    auto reorder = [&](KVR_Dmatrix& m) { return m.ChangeOrderWithinDimension(d, order); };
    int status = EditTables(reorder, reorder);
    CheckReadiness(0);
    return status;
}

int KVR_mau::ReorderParents(const KVR_intArray&) {
    // The recorded lists hold the old order, so the network's new list alone tells each
    // parent's old position.
    if (restoring_) return kNoError;
    KVR_network* net = GetNetwork();
    if (!net) return kOutOfRange;
    KVR_intArray decisions, utilities, perm, perm2;
    const KVR_intArray& parents = *net->GetParents(GetHandle());
    if (KVR_parentTable::FollowListOrder(parents, decisions_, perm, decisions) ||
        KVR_parentTable::FollowListOrder(parents, utilities_, perm2, utilities))
        return kOutOfRange;
    const int k = perm.NumItems();
    KVR_intArray weightsPerm(perm);
    if (utilities.NumItems() > 0) weightsPerm.Add(k);
    int status = EditTables(
        [&](KVR_Dmatrix& w) {
            int s = k > 0 ? w.ChangeOrderOfDimensions(weightsPerm) : kNoError;
            if (!s && perm2.NumItems() > 1)
                s = w.ChangeOrderWithinDimension(w.GetNumberOfDimensions() - 1, perm2);
            return s;
        },
        [&](KVR_Dmatrix& m) { return k > 0 ? m.ChangeOrderOfDimensions(perm) : kNoError; });
    if (status) return status;
    decisions_.Swap(decisions);
    utilities_.Swap(utilities);
    return kNoError;
}

void KVR_mau::ParentIdChanged(int, const char* oldId, const char* newId) {
    if (!expressions_ || !oldId || !newId) return;
    for (int i = 0; i < expressions_->GetNumberOfCells(); ++i)
        KVR_RenameVariable(*expressions_->GetCell(i), oldId, newId);
}

// ---- conversion ----

int KVR_mau::CopyFrom(KVR_nodeDefinition* src) {
    return ConvertFrom(src);
}

int KVR_mau::ConvertFrom(KVR_nodeDefinition* src) {
    if (!src || !src->IsReady()) return kNotReady;
    if (src == this) return kNoError;
    int status = ConvertContent(src);
    return status ? status : FinishConversion();
}

int KVR_mau::ConvertContent(KVR_nodeDefinition* src) {
    KVR_nodeDefinition::ConvertFrom(src);
    CleanUp(1);
    int type = src->GetType();
    if (type == kTypeNone || IsEquationType(type)) return kNoError;
    if (type == kTypeList) {
        // A decision's parents are information arcs, none of which a utility can have.
        if (GetNetwork()) GetNetwork()->RemoveAllParents(GetHandle());
        return RebuildFromParents();
    }
    if (type == kTypeTable || type == kTypeCpt || type == kTypeTruthTable || IsNoisyType(type))
        return RebuildFromParents();
    if (type != kType) return kOutOfRange;
    RebuildFromParents();
    return TakeTablesOf(src);
}

int KVR_mau::TakeTablesOf(KVR_nodeDefinition* src) {
    auto* mau = dynamic_cast<KVR_mau*>(src);
    if (!mau) {
        KVR_Dmatrix* m = nullptr;
        if (src->GetDefinitionMatrix(&m) == kNoError && m && m->IsSameSize(weights_))
            return weights_.Assign(*m);
        return kNoError;
    }
    // The source's weights go with the parent lists they were built for.
    KVR_Dmatrix weights;
    KVR_intArray decisions, utilities;
    std::unique_ptr<ExpressionTable> expressions;
    int status;
    if ((status = weights.Assign(mau->weights_)) || (status = decisions.Assign(mau->decisions_)) ||
        (status = utilities.Assign(mau->utilities_)))
        return status;
    if (mau->expressions_) {
        expressions = std::make_unique<ExpressionTable>();
        if ((status = expressions->Assign(*mau->expressions_))) return status;
    }
    weights_.Swap(weights);
    decisions_.Swap(decisions);
    utilities_.Swap(utilities);
    expressions_ = std::move(expressions);
    return kNoError;
}

// ---- numbers ----

int KVR_mau::GetSize() {
    return weights_.GetNumberOfItems();
}

int KVR_mau::GetDefinitionItems(KVR_doubleArray** out) {
    if (!out) return kOutOfRange;
    *out = &weights_.GetItems();
    return kNoError;
}

int KVR_mau::GetDefinitionMatrix(KVR_Dmatrix** out) {
    if (!out) return kOutOfRange;
    *out = &weights_;
    return kNoError;
}

int KVR_mau::SetDefinitionMatrix(const KVR_Dmatrix& m) {
    if (!weights_.IsSameSize(m)) return kOutOfRange;
    return weights_.Assign(m);
}

int KVR_mau::SetDefinitionItems(const KVR_doubleArray& items) {
    int count = weights_.GetNumberOfItems();
    if (PrescribedLength(items) != count) return kOutOfRange;
    std::copy_n(items.Items(), count, weights_.GetItems().Items());
    return kNoError;
}

// ---- expressions ----

int KVR_mau::SetExpressions(const ExpressionTable* table, std::string* message) {
    if (!table) {
        expressions_.reset();
        return kNoError;
    }
    KVR_intArray sizes = expressions_ ? expressions_->GetDimensions() : ExpressionSizes();
    if (!table->HasDimensions(sizes)) {
        if (message) *message = "Wrong matrix dimensions";
        return kOutOfRange;
    }
    KVR_network* net = GetNetwork();
    std::vector<std::string> allowed;
    if (net && net->IsValidNodeHandle(GetHandle())) allowed = vorne::MauAllowedNodes(*net, GetHandle());
    MauVarVisitor visitor(net, GetHandle(), &allowed);
    for (int i = 0; i < table->GetNumberOfCells(); ++i) {
        KVR_expression* cell = table->GetCell(i);
        if (!cell->IsDeterministic())
            visitor.Refuse("Distributions not allowed");
        else
            cell->Accept(visitor);
        if (visitor.HasMessage()) {
            if (message)
                *message = "Invalid expression at index " + std::to_string(i) + ": " +
                           visitor.Message();
            return vorne::kExpressionRefused;
        }
    }
    auto copy = std::make_unique<ExpressionTable>();
    if (int status = copy->Assign(*table)) return status;
    return TakeExpressions(std::move(copy), visitor.Referenced());
}

int KVR_mau::TakeExpressions(std::unique_ptr<ExpressionTable> table,
                             const std::set<std::string>& referenced) {
    KVR_network* net = GetNetwork();
    const int h = GetHandle();
    if (!net || !net->IsValidNodeHandle(h)) {
        if (!referenced.empty()) return kOutOfRange;
        expressions_ = std::move(table);
        return kNoError;
    }
    Saved saved;
    int status;
    if ((status = saved.parents.Assign(*net->GetParents(h))) ||
        (status = saved.weights.Assign(weights_)) ||
        (status = saved.decisions.Assign(decisions_)) ||
        (status = saved.utilities.Assign(utilities_)))
        return status;
    // Without expressions each arc edits the weights alone.
    saved.expressions = std::move(expressions_);
    KVR_intArray removed, added;
    for (int i = 0; i < saved.parents.NumItems(); ++i) {
        int p = saved.parents[i];
        if (decisions_.IsInList(p) || net->RemoveArc(p, h) != kNoError) continue;
        removed.Add(p);
    }
    for (const std::string& id : referenced) {
        int p = net->FindNode(id.c_str());
        status = p < 0 ? kOutOfRange : net->AddArc(p, h);
        if (status) break;
        added.Add(p);
    }
    if (status) {
        Restore(saved, removed, added);
        return status;
    }
    expressions_ = std::move(table);
    return kNoError;
}

void KVR_mau::Restore(Saved& saved, const KVR_intArray& removed, const KVR_intArray& added) {
    KVR_network* net = GetNetwork();
    const int h = GetHandle();
    restoring_ = true;
    for (int i = 0; i < added.NumItems(); ++i) net->RemoveArc(added[i], h);
    for (int i = 0; i < removed.NumItems(); ++i) net->AddArc(removed[i], h);
    // The arcs came back at the end of the list: put it in its old order.
    const KVR_intArray& now = *net->GetParents(h);
    KVR_intArray order;
    bool complete = now.NumItems() == saved.parents.NumItems();
    for (int i = 0; complete && i < saved.parents.NumItems(); ++i) {
        int at = now.FindPosition(saved.parents[i]);
        complete = at >= 0 && order.Add(at) == kNoError;
    }
    if (complete) net->ChangeOrderOfParents(h, order);
    restoring_ = false;
    weights_.Swap(saved.weights);
    decisions_.Swap(saved.decisions);
    utilities_.Swap(saved.utilities);
    expressions_ = std::move(saved.expressions);
}
