/*
 * Creates the headless view on the first call, retains it for later calls, and makes its context
 * current before handing it out.
 */
#include "BenchGL.h"

#include "engine/core/Director.h"
#include "engine/platform/HeadlessGLView.h"

namespace benchgl {

eng::HeadlessGLView* view() {
    static eng::HeadlessGLView* v = [] {
        eng::HeadlessGLView* created = eng::HeadlessGLView::create(1920, 1080);
        if (created) {
            created->retain();
            created->setDesignResolutionSize(1920, 1080, eng::ResolutionPolicy::EXACT_FIT);
        }
        return created;
    }();
    if (v) v->makeCurrent();
    return v;
}

}  // namespace benchgl
