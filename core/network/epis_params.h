// KVR_episParams: the parameters of the EPIS sampling algorithm that a network keeps and its
// XML format stores. A network only ever holds a block that IsValid accepts.
#pragma once

struct KVR_episParams {
    int proplen = 5;
    int numstates1 = 5;
    int numstates2 = 8;
    int numstates3 = 20;
    double eps1 = 0.006;
    double eps2 = 0.0001;
    double eps3 = 0.00005;
    double eps4 = 0.00005;

    bool operator==(const KVR_episParams& o) const {
        return proplen == o.proplen && numstates1 == o.numstates1 && numstates2 == o.numstates2 &&
               numstates3 == o.numstates3 && eps1 == o.eps1 && eps2 == o.eps2 && eps3 == o.eps3 &&
               eps4 == o.eps4;
    }
    bool operator!=(const KVR_episParams& o) const { return !(*this == o); }

    // The state thresholds must rise and the epsilons must not; eps4 is not examined.
    bool IsValid() const {
        return proplen >= 1 && numstates1 < numstates2 && numstates2 < numstates3 && eps2 <= eps1 &&
               eps3 <= eps2;
    }
};
