/*
 * Fits one mesh onto another from landmark pairs and returns the fitted model with the full wrap
 * result and its report. The pairs can be read from a file first; a wrap then checks the options
 * and the source, the target, and last the pairs, which need both meshes. Every failure is thrown
 * as a Refusal, and bad iterations or stiffness are marked as usage errors.
 */
#include "operations/wrap_operation.h"

#include "formats/pairs_format.h"
#include "operations/checks.h"

#include <cmath>
#include <sstream>

namespace kalvex::operations {
namespace {

std::string shortNumber(float value) {
    // A stream drops trailing zeros: 50 prints as "50", where std::to_string would give
    // "50.000000".
    std::ostringstream text;
    text << value;
    return text.str();
}

} // namespace

LandmarkPairs readLandmarkPairsFile(const std::string& path) {
    LandmarkPairs pairs;
    if (FileResult read = readLandmarkPairs(path, pairs); !read)
        throw Refusal(read.error);
    return pairs;
}

void checkWrapSource(const WrapInput& input) {
    const WrapOptions& options = input.options;
    if (options.iterations < 1 || options.iterations > kMaxWrapIterations)
        throw Refusal(input.wording.iterations + " must be from 1 to " +
                          std::to_string(kMaxWrapIterations) + ", not " +
                          std::to_string(options.iterations),
                      RefusalKind::Usage);
    const float high = options.stiffness[0], low = options.stiffness[1];
    // Equal values pass, so 50,50 is accepted, while 2,50 and 50,0 are refused. The negated form
    // also catches NaN.
    if (!(std::isfinite(high) && std::isfinite(low) && low > 0 && high >= low))
        throw Refusal(input.wording.stiffness +
                          " takes HIGH,LOW: finite numbers above 0 with HIGH at least LOW, not " +
                          shortNumber(high) + "," + shortNumber(low),
                      RefusalKind::Usage);
    if (options.maxDistance)
        checkFactor(*options.maxDistance, input.wording.maxDistance);
    checkAngle(options.maxAngleDegrees, input.wording.maxAngle);
    checkVertices(input.source, input.sourceLabel);
}

WrapOutput wrap(const WrapInput& input) {
    checkWrapSource(input);
    checkVertices(input.target, input.targetLabel);
    if (std::string problem =
            landmarkPairsProblem(input.pairs, input.source, input.target, input.pairsLabel,
                                 input.sourceLabel, input.targetLabel);
        !problem.empty())
        throw Refusal(problem);
    WrapOutput out;
    out.result = wrapModel(input.source, input.target, input.pairs, input.options, input.progress);
    if (!out.result)
        throw Refusal(out.result.error);
    // The positions are read, not moved out, so out.result still holds them for the caller.
    makeFittedModel(input.source, out.result.positions, out.fitted);
    out.report = wrapReport(out.result);
    return out;
}

} // namespace kalvex::operations
