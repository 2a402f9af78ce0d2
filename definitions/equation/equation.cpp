/*
 * Defines a node by an equation over its parents and can turn that equation into a probability
 * table by sampling. New text is checked against the network first, then the node's arcs are
 * rebuilt from the names in it, and only then is it stored. The range and its intervals decide how
 * sampled values are counted, both here and in the children, which draw this node's value from
 * them. The table is therefore derived data: changes to the equation, parents, range or intervals
 * drop it, and Discretize builds it again.
 */
#include "definitions/equation/equation.h"

#include <algorithm>
#include <set>

#include "core/base/error_log.h"
#include "core/base/identifier.h"
#include "core/base/int_array.h"
#include "core/base/limits.h"
#include "core/base/random.h"
#include "core/base/status_codes.h"
#include "core/network/network.h"
#include "core/node/node.h"
#include "definitions/equation/equation_rules.h"

KVR_equation::KVR_equation(int handle, KVR_network* net) : KVR_nodeDefinition(handle, net) {
    equation_.SetDefaultForm(OwnId(), {});
}

// The default form is set first, so a source that is not ready still leaves the copy with an
// equation.
KVR_equation::KVR_equation(const KVR_equation& other) : KVR_nodeDefinition(other) {
    equation_.SetDefaultForm(OwnId(), {});
    // A copy tells no network: the one it is linked to still is the source's.
    if (other.IsReady() && ConvertContent(const_cast<KVR_equation*>(&other)) == kNoError)
        FinishConversion(false);
}

std::string KVR_equation::OwnId() const {
    return NodeIdOf(GetNetwork(), GetHandle());
}

// A refused parent returns before the variable is added and before the table is dropped.
int KVR_equation::AddParent(int parent) {
    if (int status = vorne::AcceptEquationParent(GetNetwork(), GetHandle(), parent, equation_))
        return status;
    equation_.AddVariableToRight(NodeIdOf(GetNetwork(), parent));
    // The table has one dimension per parent with intervals: it no longer fits.
    table_.reset();
    return kNoError;
}

// The expression is not edited: the whole equation falls back to the default form over the
// remaining parents. The leaving parent is named as the exception so that it is left out even if
// the network still lists it.
int KVR_equation::RemoveParent(int parent) {
    SetDefaultEquation(parent);
    table_.reset();
    return kNoError;
}

void KVR_equation::SetDefaultEquation(int exceptParent) {
    equation_.SetDefaultForm(OwnId(), vorne::ParentIds(GetNetwork(), GetHandle(), exceptParent));
}

// The table survives a rename because its dimensions go by parent position, not by id.
void KVR_equation::ParentIdChanged(int, const char* oldId, const char* newId) {
    if (oldId && newId) equation_.RenameVariable(oldId, newId);
}

int KVR_equation::ConvertFrom(KVR_nodeDefinition* src) {
    if (!src || !src->IsReady()) return kNotReady;
    // ConvertContent begins with a CleanUp of this definition, so converting from itself has to
    // stop here.
    if (src == this) return kNoError;
    int status = ConvertContent(src);
    return status ? status : FinishConversion();
}

int KVR_equation::ConvertContent(KVR_nodeDefinition* src) {
    CleanUp(1);
    KVR_nodeDefinition::ConvertFrom(src);
    // Another type is refused only now, after CleanUp and the base class conversion have already
    // run.
    if (src->GetType() != kType) return kOutOfRange;
    const auto& source = static_cast<const KVR_equation&>(*src);
    equation_ = source.equation_;
    lower_ = source.lower_;
    upper_ = source.upper_;
    intervals_ = source.intervals_;
    table_.reset();
    if (source.table_) {
        table_ = std::make_unique<KVR_Dmatrix>();
        // A table that cannot be copied does not fail the conversion, since Discretize can derive
        // it again from the equation.
        if (table_->Assign(*source.table_) != kNoError) table_.reset();
    }
    return kNoError;
}

// Checks text without changing the node or its arcs. On success names holds the variables found,
// possibly including the node's own; on failure message says why.
bool KVR_equation::ValidateExpression(const std::string& text, std::vector<std::string>& names,
                                      std::string& message, int* errorPosition) {
    names.clear();
    if (text.empty()) {
        message = "Equation cannot be empty.";
        return false;
    }
    KVR_equationSides sides;
    if (sides.Parse(text, errorPosition, &message) != kNoError) return false;
    sides.CollectVariables(names);

    KVR_network* net = GetNetwork();
    // Indexed by node handle, hence the size of the network's capacity; it makes the cycle test
    // below a single lookup per name.
    std::vector<char> isDescendant(net ? static_cast<size_t>(net->GetCapacity()) : 0, 0);
    KVR_intArray descendants;
    if (net && net->IsValidNodeHandle(GetHandle())) net->GetDescendants(GetHandle(), descendants);
    for (int i = 0; i < descendants.NumItems(); ++i)
        isDescendant[static_cast<size_t>(descendants[i])] = 1;
    for (const std::string& name : names) {
        int h = net ? net->FindNode(name.c_str()) : kOutOfRange;
        if (h < 0) {
            message = "Unknown node identifier: " + name;
            return false;
        }
        // The node's own id may appear in its equation and needs no arc, so the parent tests are
        // skipped.
        if (h == GetHandle()) continue;
        // An arc from a descendant back to this node would close a cycle.
        if (isDescendant[static_cast<size_t>(h)]) {
            message = "Node " + name +
                      " can't be used in equation for current node, because it would result in a "
                      "cycle.";
            return false;
        }
        if (!vorne::IsEquationParent(net, h)) {
            message = vorne::kEquationParentMessage;
            return false;
        }
    }
    return true;
}

// Everything is validated before the first arc is touched, so rejected text leaves arcs, equation
// and table as they were. The message goes to the error log as well as to errorText, when given.
int KVR_equation::SetEquation(const std::string& text, int* errorPosition, std::string* errorText) {
    std::string ownMessage;
    std::string& message = errorText ? *errorText : ownMessage;
    std::vector<std::string> names;
    if (!ValidateExpression(text, names, message, errorPosition))
        return KVR_errorLog::Instance()->ReportError(kOutOfRange, message.c_str());

    KVR_network* net = GetNetwork();
    int h = GetHandle();
    if (net && net->IsValidNodeHandle(h)) {
        // Each removal and addition rewrites the equation; the text is parsed only afterwards.
        KVR_intArray parents(*net->GetParents(h));
        // The loop walks a copy of the parent list because RemoveArc changes the network's own.
        // Arcs are then added in the order of names, which sets the parent order and with it the
        // order of the table's dimensions.
        for (int i = 0; i < parents.NumItems(); ++i) net->RemoveArc(parents[i], h);
        std::string own = OwnId();
        for (const std::string& name : names)
            if (name != own) net->AddArc(net->FindNode(name.c_str()), h);
    }
    int status = equation_.Parse(text);
    vorne::InvalidateDependentValues(net, h);
    table_.reset();
    return status;
}

void KVR_equation::SetBounds(double lower, double upper) {
    if (lower == lower_ && upper == upper_) return;
    lower_ = lower;
    upper_ = upper;
    // The last interval always ends at the upper end of the range, so it moves along with it.
    if (!intervals_.empty()) intervals_.back().upperBound = upper_;
    DropTablesBuiltOverRange();
}

// Takes at least two intervals with distinct, valid ids. The last upper bound passed in is ignored
// and replaced by upper_: over the range 0 to 10, bounds 3, 7, 99 are stored as 3, 7, 10. Nothing
// is changed when a check fails.
int KVR_equation::SetDiscIntervals(const std::vector<KVR_discInterval>& intervals) {
    size_t n = intervals.size();
    if (n < 2) return kOutOfRange;
    std::set<std::string> seen;
    for (const KVR_discInterval& interval : intervals)
        if (!IsValidIdentifier(interval.id.c_str()) || !seen.insert(interval.id).second)
            return kIllegalIdentifier;
    // Only inner bounds are compared, as the last is replaced. The negated form also turns away
    // NaN.
    for (size_t i = 1; i + 1 < n; ++i)
        if (!(intervals[i - 1].upperBound < intervals[i].upperBound)) return kInconsistentNumbers;
    // As the inner bounds ascend, testing the first and the last of them against the range covers
    // those between.
    if (!(intervals[0].upperBound > lower_) || !(intervals[n - 2].upperBound < upper_))
        return kInconsistentNumbers;
    intervals_ = intervals;
    intervals_.back().upperBound = upper_;
    DropTablesBuiltOverRange();
    return kNoError;
}

// Children sample this node from its range, and its intervals form a dimension of their tables, so
// their tables go too. Grandchildren are unaffected: sampling reads the ranges of direct parents
// only.
void KVR_equation::DropTablesBuiltOverRange() {
    table_.reset();
    KVR_network* net = GetNetwork();
    if (!net || !net->IsValidNodeHandle(GetHandle())) return;
    const KVR_intArray& children = *net->GetChildren(GetHandle());
    for (int i = 0; i < children.NumItems(); ++i) {
        KVR_node* child = net->GetNode(children[i]);
        if (auto* equation = dynamic_cast<KVR_equation*>(child ? child->GetDefinition() : nullptr))
            equation->DropDiscretizedTable();
    }
}

// Each interval starts where the previous one ends; the outer ends come from the range itself.
// Either pointer may be null.
int KVR_equation::GetInterval(int i, double* lo, double* hi) const {
    int n = NumberOfIntervals();
    if (n == 0) return kWrongNodeType;
    if (i < 0 || i >= n) return kOutOfRange;
    if (lo) *lo = i == 0 ? lower_ : intervals_[static_cast<size_t>(i) - 1].upperBound;
    if (hi) *hi = i == n - 1 ? upper_ : intervals_[static_cast<size_t>(i)].upperBound;
    return kNoError;
}

// An inner bound belongs to the interval above it, while upper_ belongs to the last one: with
// range 0 to 10 and bounds 3 and 7, 3 gives 1 and 10 gives 2. Values outside the range, NaN, and a
// node without intervals give -1.
int KVR_equation::IntervalOf(double v) const {
    if (!(lower_ <= v && v <= upper_)) return -1;
    int last = NumberOfIntervals() - 1;
    for (int i = 0; i < last; ++i)
        if (v < intervals_[static_cast<size_t>(i)].upperBound) return i;
    return last;
}

namespace {

// A parent as the sampler draws it: the range its value is drawn from and the variables of
// the sampled expression that name it.
struct ParentDraw {
    const KVR_equation* definition;
    // For a parent with intervals, lo and hi are narrowed to one interval for each table column;
    // otherwise they stay the whole range.
    double lo;
    double hi;
    // These point into the expression being sampled, which has to outlive them.
    std::vector<KVR_variable*> variables;
};

// Keeps references to the name and the result list, so both must live as long as the visitor.
class VariableFinder : public KVR_variableVisitor {
  public:
    VariableFinder(const std::string& name, std::vector<KVR_variable*>& found)
        : name_(name), found_(found) {}
    void Visit(KVR_variable& variable) override {
        if (variable.GetName() == name_) found_.push_back(&variable);
    }

  private:
    const std::string& name_;
    std::vector<KVR_variable*>& found_;
};

// One draw per parent, in parent order: first those with intervals, whose intervals index the
// table's columns (their sizes go to sizes, their count to split), then those without, which
// are drawn from their whole range. A parent without range (a simultaneous equation) cannot
// be drawn: -2.
int PlanParentDraws(KVR_network& net, int h, std::vector<ParentDraw>& draws, KVR_intArray& sizes,
                    size_t& split) {
    std::vector<ParentDraw> unsplit;
    const KVR_intArray& parents = *net.GetParents(h);
    for (int i = 0; i < parents.NumItems(); ++i) {
        KVR_node* parent = net.GetNode(parents[i]);
        auto* definition = dynamic_cast<KVR_equation*>(parent ? parent->GetDefinition() : nullptr);
        if (!definition) return kOutOfRange;
        ParentDraw draw{definition, definition->GetLowerBound(), definition->GetUpperBound(), {}};
        if (definition->NumberOfIntervals() > 0) {
            if (int status = sizes.Add(definition->NumberOfIntervals())) return status;
            draws.push_back(draw);
        } else {
            unsplit.push_back(draw);
        }
    }
    // Entry p of sizes belongs to draws[p] for every p below split; Discretize relies on this when
    // it reads column coordinates.
    split = draws.size();
    draws.insert(draws.end(), unsplit.begin(), unsplit.end());
    return kNoError;
}

// Draws s values of e for one configuration of the parents' ranges and counts them per
// interval of node; kept, when given, gets each counted value. The number counted.
long long SampleColumn(const KVR_equation& node, std::vector<ParentDraw>& draws,
                       const KVR_expression& e, KVR_random& random, int s,
                       std::vector<long long>& counts, std::vector<float>* kept) {
    std::fill(counts.begin(), counts.end(), 0);
    long long total = 0;
    for (int t = 0; t < s; ++t) {
        for (ParentDraw& draw : draws) {
            // Uniform over the parent's current range: with lo 3, hi 7 and a draw of 0.25 the
            // value is 4. All variables naming the parent get the same value.
            double x = draw.lo + (draw.hi - draw.lo) * random.Uniform();
            for (KVR_variable* variable : draw.variables) variable->SetValue(x);
        }
        double v = KVR_SignedValue(e);
        int i = node.IntervalOf(v);
        // Values outside the range are dropped, not clamped, so the total can be less than s.
        if (i < 0) continue;
        ++counts[static_cast<size_t>(i)];
        ++total;
        if (kept) kept->push_back(static_cast<float>(v));
    }
    return total;
}

}  // namespace

// Each column of the table is the distribution over this node's intervals for one combination of
// parent intervals, estimated from samples.
int KVR_equation::Discretize(unsigned seed, std::vector<std::vector<float>>* sampleLists) {
    int n = NumberOfIntervals();
    if (n == 0) return kOutOfRange;
    // From here on a failure leaves the node without a table instead of with an outdated one.
    table_.reset();
    KVR_network* net = GetNetwork();
    int h = GetHandle();
    if (!net || !net->IsValidNodeHandle(h)) return kOutOfRange;

    std::vector<ParentDraw> draws;
    KVR_intArray sizes;
    size_t split = 0;
    if (int status = PlanParentDraws(*net, h, draws, sizes, split)) return status;
    // The node's own intervals are the last dimension, so the n cells of a column lie next to each
    // other.
    if (int status = sizes.Add(n)) return status;

    // Solving works on a copy, so the stored equation keeps the form it was given.
    KVR_equationSides solved(equation_);
    if (solved.SolveFor(OwnId()) != kNoError || !solved.GetRight()) return kOutOfRange;
    KVR_expressionPtr e = solved.GetRight()->Clone();
    for (ParentDraw& draw : draws) {
        std::string id = NodeIdOf(net, draw.definition->GetHandle());
        VariableFinder finder(id, draw.variables);
        e->Accept(finder);
    }

    auto table = std::make_unique<KVR_Dmatrix>();
    if (int status = table->Setup(sizes)) return status;
    int cells = table->GetNumberOfItems();
    // Parents with 2 and 3 intervals and n = 4 give 24 cells in 6 columns; with no split parent
    // there is one column.
    int columns = cells / n;
    int s = net->GetDiscSamples();
    if (sampleLists) {
        // The kept values are bounded like the cells of one table.
        if (s > 0 && static_cast<long long>(columns) * s > vorne::kMaxTableCells)
            return kOutOfMemory;
        sampleLists->assign(static_cast<size_t>(columns), {});
    }

    // One generator runs through all columns, so a column's samples depend on those before it as
    // well as on the seed.
    KVR_random random(seed);
    bool avoidZero = net->GetDiscAvoidZero() != 0 && !e->IsDeterministic();
    std::vector<long long> counts(static_cast<size_t>(n));
    KVR_intArray coords;
    for (int k = 0, column = 0; k < cells; k += n, ++column) {
        table->IndexToCoordinates(k, coords);
        for (size_t p = 0; p < split; ++p)
            draws[p].definition->GetInterval(coords[static_cast<int>(p)], &draws[p].lo,
                                             &draws[p].hi);
        std::vector<float>* kept =
            sampleLists ? &(*sampleLists)[static_cast<size_t>(column)] : nullptr;
        long long total = SampleColumn(*this, draws, *e, random, s, counts, kept);
        if (total == 0) {
            // Nothing landed in the range: every interval alike.
            std::fill(counts.begin(), counts.end(), 1);
            // With four intervals each cell becomes 0.25; this also keeps the division below away
            // from zero.
            total = n;
        } else if (avoidZero) {
            // The total grows with each raised count, so the column still sums to 1: counts 7, 0,
            // 3 become 7, 1, 3 over 11.
            for (long long& c : counts)
                if (c == 0) {
                    c = 1;
                    ++total;
                }
        }
        for (int i = 0; i < n; ++i) {
            long long c = counts[static_cast<size_t>(i)];
            (*table)[k + i] = c > 0 ? static_cast<double>(c) / static_cast<double>(total) : 0.0;
        }
    }
    // Stored only once every column is filled, so a partly built table is never visible.
    table_ = std::move(table);
    return kNoError;
}
