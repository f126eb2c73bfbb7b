/*
 * Helpers for the contact response: the push-out vector of one contact, a per-axis merge of
 * several such vectors, and a test for a correction that points downward.
 */
#include "kel/collision/contact_response.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace kel {

glm::vec3 push_out_vector(const glm::vec3& normal, float distance, float sign) {
    // The distance is pushed further from zero by the epsilon, so the push-out goes slightly past
    // touching. With normal (0,0,1), distance -0.2 and sign -1, the result is (0,0,0.2+epsilon).
    const float d = distance >= 0.0f ? distance + kContactDistanceEpsilon
                                     : distance - kContactDistanceEpsilon;
    return normal * sign * d;
}

void merge_correction(CorrectionRecord& record, const glm::vec3& candidate) {
    for (int axis = 0; axis < 3; ++axis) {
        const float size = std::fabs(candidate[axis]);
        // Each axis keeps the candidate of largest magnitude: x = 0.3 and then x = -0.5 leave
        // -0.5.
        if (size > record.magnitude[axis]) {
            record.correction[axis] = candidate[axis];
            record.magnitude[axis] = size;
        }
    }
}

// This is downward when z over length is below -0.1. (0,0,-1) gives -1; (1,0,-0.05) gives about
// -0.05, which does not count.
bool is_ceiling_correction(const glm::vec3& correction) {
    // A zero correction gives NaN here, which compares false: not a ceiling.
    return correction.z / glm::length(correction) < -0.1f;
}

}  // namespace kel
