/*
 * Tests the contact response helpers as plain functions: push_out_vector, which turns a contact
 * normal, signed distance and side into a move; merge_correction, which folds several moves into
 * one CorrectionRecord; and is_ceiling_correction, which classifies a move.
 */
#include <gtest/gtest.h>

#include "kel/collision/contact_response.h"

namespace kel {
namespace {

struct PushOutCase {
    const char* name;
    glm::vec3 normal;
    float distance;
    float sign;
    glm::vec3 expected;
};

TEST(PushOutVector, MovesEachObjectAwayFromPenetrationAndTowardsAGap) {
    const float eps = kContactDistanceEpsilon;
    // The push lies along the normal, scaled by the side sign, and is the distance extended by
    // kContactDistanceEpsilon away from zero. A penetration of 0.01 under a downward normal gives
    // 0.01 + eps up; a gap of 0.02 along +x gives 0.02 + eps along +x; at exactly zero only eps
    // remains.
    const PushOutCase cases[] = {
        // Second object resting on the first, normal pointing down towards the first.
        {"penetrating second object goes up", {0, 0, -1}, -0.01f, 1.0f, {0, 0, 0.01f + eps}},
        {"penetrating first object goes the other way", {0, 0, -1}, -0.01f, -1.0f, {0, 0, -(0.01f + eps)}},
        {"gap inside the margin pulls together", {1, 0, 0}, 0.02f, 1.0f, {0.02f + eps, 0, 0}},
        {"touching exactly still moves by epsilon", {0, 1, 0}, 0.0f, -1.0f, {0, -eps, 0}},
    };
    for (const PushOutCase& c : cases) {
        const glm::vec3 v = push_out_vector(c.normal, c.distance, c.sign);
        EXPECT_FLOAT_EQ(v.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(v.y, c.expected.y) << c.name;
        EXPECT_FLOAT_EQ(v.z, c.expected.z) << c.name;
    }
}

TEST(MergeCorrection, KeepsTheLargestMagnitudePerAxisInsteadOfSumming) {
    CorrectionRecord record;
    // Per axis the value of largest size wins, keeping its sign: x 0.2, -0.3, 0.25 gives -0.3; y
    // 0, 0.1, -0.05 gives 0.1; z 0.05, 0, -0.01 gives 0.05.
    merge_correction(record, {0.2f, 0.0f, 0.05f});
    merge_correction(record, {-0.3f, 0.1f, 0.0f});
    merge_correction(record, {0.25f, -0.05f, -0.01f});
    EXPECT_FLOAT_EQ(record.correction.x, -0.3f);
    EXPECT_FLOAT_EQ(record.correction.y, 0.1f);
    EXPECT_FLOAT_EQ(record.correction.z, 0.05f);
    // magnitude keeps the winning size without its sign.
    EXPECT_FLOAT_EQ(record.magnitude.x, 0.3f);
}

TEST(CeilingCorrection, OnlyAMostlyDownwardPushCounts) {
    EXPECT_TRUE(is_ceiling_correction({0.0f, 0.0f, -0.5f}));
    EXPECT_TRUE(is_ceiling_correction({1.0f, 0.0f, -0.2f}));   // -0.196 of its length
    EXPECT_FALSE(is_ceiling_correction({1.0f, 0.0f, -0.05f}));  // a wall, barely downward
    EXPECT_FALSE(is_ceiling_correction({0.0f, 0.0f, 0.5f}));    // floor
    // A zero move is no ceiling correction.
    EXPECT_FALSE(is_ceiling_correction({0.0f, 0.0f, 0.0f}));
}

}  // namespace
}  // namespace kel
