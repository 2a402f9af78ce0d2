/*
 * Computes marginals of a component by passing messages between neighbouring nodes.
 * RunLoopyPropagation resets the nodes, then repeats PropagateMessages and EndIteration: the first
 * reads a node's current messages, forms lambda, pi and belief and writes into the neighbours'
 * next buffers, the second swaps those buffers in. SizeMessages must have shaped the vectors of a
 * node and its neighbours before anything is sent. An observed node takes no messages from its
 * children, and they skip sending to it.
 */
#include "inference/sampling/loopy.h"

#include <algorithm>

#include "core/base/status_codes.h"
#include "core/network/epis_params.h"
#include "inference/relevance/relevance_view.h"
#include "inference/sampling/adaptive.h"

namespace {

// Scales the n entries of a message to sum 1; a message without mass becomes uniform when
// repair is set and is refused otherwise.
bool NormalizeMessage(double* message, int n, bool repair) {
    // The values (0.2, 0.6) become (0.25, 0.75), and four zeros become 0.25 each under repair. A
    // NaN sum also fails the test below and counts as no mass.
    double sum = 0.0;
    for (int k = 0; k < n; ++k) sum += message[k];
    if (sum > 0.0) {
        for (int k = 0; k < n; ++k) message[k] /= sum;
        return true;
    }
    if (!repair) return false;
    std::fill(message, message + n, 1.0 / n);
    return true;
}

}  // namespace

// ---- SampleNode ----

void SampleNode::InitMessages() {
    // The next buffers need their 1s as much as the current ones: a child sends nothing to an
    // observed parent, so that slot is read after the swap just as it was filled.
    for (std::vector<double>* v : {&lambda, &finalLambda, &pi, &lambdaMessages, &nextLambdaMessages,
                                   &piMessages, &nextPiMessages, &product})
        std::fill(v->begin(), v->end(), 1.0);
    std::fill(belief.begin(), belief.end(), 0.0);
    std::fill(previousBelief.begin(), previousBelief.end(), 0.0);
    // With three outcomes and outcome 1 observed this ends as (0, 1, 0); unobserved it is (1, 1,
    // 1), the neutral start for the product in CombineLambda.
    std::fill(evidenceLambda.begin(), evidenceLambda.end(), evidence >= 0 ? 0.0 : 1.0);
    if (evidence >= 0) evidenceLambda[static_cast<size_t>(evidence)] = 1.0;
}

// A pi row is piRow wide, but only its first parentOutcomes[j] entries carry a message, so scaling
// stops there. With repair set no step fails; without it the first message lacking mass ends the
// call, with earlier ones already scaled.
int SampleNode::NormalizeMessages(bool repair) {
    for (size_t j = 0; j < parentIndexes.size(); ++j)
        if (!NormalizeMessage(piMessages.data() + j * static_cast<size_t>(piRow), parentOutcomes[j],
                              repair))
            return kConflictingEvidence;
    // The final lambda is scaled unless it is all zero: it is never negative.
    if (!NormalizeMessage(finalLambda.data(), outcomes, repair)) return kConflictingEvidence;
    for (size_t c = 0; c < childIndexes.size(); ++c)
        if (!NormalizeMessage(lambdaMessages.data() + c * static_cast<size_t>(outcomes), outcomes,
                              repair))
            return kConflictingEvidence;
    return kNoError;
}

void SampleNode::CombineLambda(std::vector<double>& out) const {
    out = evidenceLambda;
    if (evidence >= 0) return;
    size_t n = static_cast<size_t>(outcomes);
    for (size_t c = 0; c < childIndexes.size(); ++c)
        for (size_t x = 0; x < n; ++x) out[x] *= lambdaMessages[c * n + x];
}

// ---- SampleNet: message passing ----

void SampleNet::SizeMessages(SampleNode& node) {
    // The outcome counts, neighbour lists and strides must be set by now, as the sizes come from
    // them. Pi rows share the width of the widest parent: parents with 2 and 4 outcomes give piRow
    // 4 and eight cells.
    size_t n = static_cast<size_t>(node.outcomes);
    node.piRow = 0;
    for (int m : node.parentOutcomes) node.piRow = std::max(node.piRow, m);
    for (std::vector<double>* v : {&node.evidenceLambda, &node.lambda, &node.finalLambda, &node.pi,
                                   &node.belief, &node.previousBelief})
        v->assign(n, 0.0);
    node.lambdaMessages.assign(node.childIndexes.size() * n, 1.0);
    node.nextLambdaMessages.assign(node.lambdaMessages.size(), 1.0);
    node.piMessages.assign(node.parentIndexes.size() * static_cast<size_t>(node.piRow), 1.0);
    node.nextPiMessages.assign(node.piMessages.size(), 1.0);
    node.product.assign(static_cast<size_t>(node.strides[0]), 1.0);
    node.weightedRows.assign(node.product.size(), 0.0);
    node.messageScratch.assign(static_cast<size_t>(node.piRow), 0.0);
}

// For each outcome of a parent, sums over the configurations holding that outcome the other
// parents' pi messages times the configuration's likelihood. It relies on node.product and
// node.lambda as PropagateMessages has just filled them.
void SampleNet::SendLambdaMessages(SampleNode& node) {
    int n = node.outcomes;
    int configurations = node.strides[0];
    for (int u = 0; u < configurations; ++u) {
        const double* row = node.cells + u * n;
        double sum = 0.0;
        for (int x = 0; x < n; ++x) sum += node.lambda[static_cast<size_t>(x)] * row[x];
        node.weightedRows[static_cast<size_t>(u)] = sum;
    }
    for (size_t j = 0; j < node.parentIndexes.size(); ++j) {
        SampleNode& parent = GetNode(node.parentIndexes[j]);
        if (parent.evidence >= 0) continue;
        int m = node.parentOutcomes[j];
        const double* piJ = node.piMessages.data() + j * static_cast<size_t>(node.piRow);
        double* message = node.messageScratch.data();
        std::fill(message, message + m, 0.0);
        // Parent j's own message is divided out of the product again rather than the
        // product rebuilt without it; configurations where it is 0 send nothing.
        for (int u = 0; u < configurations; ++u) {
            // Recovers parent j's outcome from the configuration number: with strides 6, 3, 1 and
            // parents of 2 and 3 outcomes, u = 5 gives 5 / 3 % 2 = 1 and 5 / 1 % 3 = 2.
            int v = (u / node.strides[j + 1]) % m;
            if (piJ[v] == 0.0) continue;
            message[v] += node.product[static_cast<size_t>(u)] / piJ[v] *
                          node.weightedRows[static_cast<size_t>(u)];
        }
        std::copy(message, message + m,
                  parent.nextLambdaMessages.begin() +
                      node.positionAtParent[j] * static_cast<std::ptrdiff_t>(m));
    }
}

void SampleNet::SendPiMessages(SampleNode& node) {
    int n = node.outcomes;
    for (size_t c = 0; c < node.childIndexes.size(); ++c) {
        SampleNode& child = GetNode(node.childIndexes[c]);
        const double* fromChild = node.lambdaMessages.data() + c * static_cast<size_t>(n);
        double* message = child.nextPiMessages.data() +
                          node.positionAtChild[c] * static_cast<std::ptrdiff_t>(child.piRow);
        // Dividing by the child's own message takes its factor out of lambda again, so it does not
        // come back to the child. For an observed node that message is uniform, so the division
        // changes only the scale, which the child normalizes away.
        for (int x = 0; x < n; ++x)
            message[x] = fromChild[x] != 0.0 ? node.lambda[static_cast<size_t>(x)] / fromChild[x] *
                                                   node.pi[static_cast<size_t>(x)]
                                             : 0.0;
    }
}

int SampleNet::PropagateMessages(bool stopOnEmptyBelief) {
    for (auto& owned : nodes_) {
        SampleNode& node = *owned;
        int n = node.outcomes;
        // With repair set the answer is always kNoError, so the status can be dropped.
        node.NormalizeMessages(true);
        node.CombineLambda(node.lambda);

        int configurations = node.strides[0];
        std::fill(node.product.begin(), node.product.end(), 1.0);
        for (size_t j = 0; j < node.parentIndexes.size(); ++j) {
            const double* piJ = node.piMessages.data() + j * static_cast<size_t>(node.piRow);
            for (int u = 0; u < configurations; ++u)
                node.product[static_cast<size_t>(u)] *=
                    piJ[(u / node.strides[j + 1]) % node.parentOutcomes[j]];
        }
        std::fill(node.pi.begin(), node.pi.end(), 0.0);
        for (int u = 0; u < configurations; ++u) {
            const double* row = node.cells + u * n;
            for (int x = 0; x < n; ++x)
                node.pi[static_cast<size_t>(x)] += node.product[static_cast<size_t>(u)] * row[x];
        }

        double sum = 0.0;
        for (int x = 0; x < n; ++x) {
            node.belief[static_cast<size_t>(x)] =
                node.lambda[static_cast<size_t>(x)] * node.pi[static_cast<size_t>(x)];
            sum += node.belief[static_cast<size_t>(x)];
        }
        // Written so that a NaN sum takes this branch too. The early return leaves the iteration
        // half done: later nodes have no new belief and have sent nothing.
        if (!(sum > 0.0)) {
            if (stopOnEmptyBelief) return kConflictingEvidence;
            std::fill(node.belief.begin(), node.belief.end(), 1.0 / n);
        } else {
            for (double& b : node.belief) b /= sum;
        }
        SendLambdaMessages(node);
        SendPiMessages(node);
    }
    return kNoError;
}

void SampleNet::EndIteration() {
    // Every node read the messages of the previous iteration: they travel one arc per
    // iteration, whatever the order of the nodes.
    for (auto& node : nodes_) {
        node->lambdaMessages.swap(node->nextLambdaMessages);
        std::fill(node->nextLambdaMessages.begin(), node->nextLambdaMessages.end(), 1.0);
        node->piMessages.swap(node->nextPiMessages);
        std::fill(node->nextPiMessages.begin(), node->nextPiMessages.end(), 1.0);
        std::fill(node->product.begin(), node->product.end(), 1.0);
        // The finished belief moves to previousBelief, where RunLoopyPropagation reads the result;
        // belief itself is zero after this.
        node->previousBelief.swap(node->belief);
        std::fill(node->belief.begin(), node->belief.end(), 0.0);
    }
}

int SampleNet::RunLoopyPropagation() {
    ClearLearningTables();
    ResetWeights();
    for (auto& node : nodes_) node->InitMessages();
    const KVR_episParams* params = view_->GetAlgorithmParameters();
    // Without parameters a default-constructed proplen applies. With 0 iterations previousBelief
    // would still hold the zeros of InitMessages.
    int iterations = params ? params->proplen : KVR_episParams().proplen;
    for (int k = 0; k < iterations; ++k) {
        if (int status = PropagateMessages(true)) return status;
        EndIteration();
    }
    for (int i = 0; i < count_; ++i) {
        SampleNode& node = GetNode(i);
        node.weights = node.previousBelief;
        if (node.GetTotalWeight() == 0.0) return kConflictingEvidence;
        node.StoreBeliefs(*view_, i);
    }
    return kNoError;
}

int RunSampling9(KVR_network& network) {
    return RunSampleNetPerComponent(network, &SampleNet::RunLoopyPropagation);
}
