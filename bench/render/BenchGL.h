#pragma once

// One headless GL view for the whole benchmark process, 1920 x 1080.
namespace eng {
class HeadlessGLView;
}

namespace benchgl {
eng::HeadlessGLView* view();
}
