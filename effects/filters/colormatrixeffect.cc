#include "effects/filters/colormatrixeffect.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/logging.h"
#include "effects/jsonaccess.h"

namespace effects {

void ColorMatrixEffect::HandleProperties(const Json::Value& properties) {
  Json::Value matrix;
  if (!GetValueFromJsonObject(properties, "matrix", &matrix)) return;
  if (!matrix.isArray()) {
    LOG(LS_WARNING) << "Incorrect format of matrix field; expect json array.";
    return;
  }
  if (matrix.size() != 12) {
    LOG(LS_WARNING) << "The size of color matrix is incorrect.";
    return;
  }
  std::vector<float> values;
  for (Json::ArrayIndex i = 0; i < matrix.size(); ++i) {
    if (!matrix[i].isNumeric() || matrix[i].isBool()) {
      LOG(LS_WARNING) << "Incorrect type of matrix element; expect int.";
      return;
    }
    float v = static_cast<float>(matrix[i].asDouble());
    v = std::min(v, 1.0f);
    v = std::max(v, -1.0f);
    values.push_back(std::isnan(v) ? 1.0f : v);
  }
  kernel_->matrix_ = values;
}

void RegisterColorMatrixEffect(CommonEffectFactory* factory) {
  factory->RegisterEffect("color_matrix", new DefaultEffectCreator<ColorMatrixEffect>());
}

}  // namespace effects
