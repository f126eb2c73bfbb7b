#pragma once
// Arithmetic of the push-out response: one pass over the frame's contact
// points, keeping per entity and axis the largest correction.
#include <glm/vec3.hpp>

namespace kel {

// Added to a contact distance (away from zero) so a resolved contact ends just
// past touching instead of exactly on it.
inline constexpr float kContactDistanceEpsilon = 1.1920929e-7f;

struct CorrectionRecord {
    glm::vec3 correction{0.0f};  // signed, applied to the position
    glm::vec3 magnitude{0.0f};   // |correction| per axis, for the comparison
};

// Correction for one object of a contact pair. `sign` is -1 for the pair's
// first object and +1 for its second (the normal points from second to first).
glm::vec3 push_out_vector(const glm::vec3& normal, float distance, float sign);

// Keeps, per axis, whichever of the stored and the candidate value is larger in magnitude.
void merge_correction(CorrectionRecord& record, const glm::vec3& candidate);

// True when the correction pushes mostly downward: the entity hit a ceiling.
bool is_ceiling_correction(const glm::vec3& correction);

}  // namespace kel
