#include "Kernel/common/src/Statistics/stat_test_oracle.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/Statistics/stat_test_util.h"

namespace stat_test {

namespace {

Eigen::MatrixXd toEigen(const ets_FloatMat& mA) {
  Eigen::MatrixXd e(mA.height(), mA.width());
  for (int32 r = 0; r < mA.height(); ++r) {
    for (int32 c = 0; c < mA.width(); ++c) e(r, c) = mA[r][c];
  }
  return e;
}

Eigen::VectorXd toEigen(const ebs_FloatArr& aA) {
  Eigen::VectorXd e(aA.size());
  for (int32 i = 0; i < aA.size(); ++i) e(i) = aA[i];
  return e;
}

Eigen::VectorXd toEigen(const std::vector<double>& aA) {
  return Eigen::Map<const Eigen::VectorXd>(aA.data(), static_cast<Eigen::Index>(aA.size()));
}

std::vector<double> toDoubles(const Eigen::VectorXd& eA) { return std::vector<double>(eA.data(), eA.data() + eA.size()); }

ets_FloatMat fromEigen(const Eigen::MatrixXd& eA) {
  ets_FloatMat m(static_cast<int32>(eA.cols()), static_cast<int32>(eA.rows()));
  for (int32 r = 0; r < m.height(); ++r) {
    for (int32 c = 0; c < m.width(); ++c) m[r][c] = static_cast<float>(eA(r, c));
  }
  return m;
}

}  // namespace

ets_FloatMat symmetricWith(std::mt19937& rngA, const std::vector<double>& valuesA) {
  int32 n = static_cast<int32>(valuesA.size());
  Eigen::MatrixXd g = toEigen(randomMat(rngA, n, n));
  Eigen::HouseholderQR<Eigen::MatrixXd> qr(g);
  Eigen::MatrixXd q = qr.householderQ();
  Eigen::MatrixXd a = q * toEigen(valuesA).asDiagonal() * q.transpose();
  ets_FloatMat m = fromEigen(a);
  for (int32 r = 0; r < n; ++r) {
    for (int32 c = 0; c < r; ++c) m[c][r] = m[r][c];
  }
  return m;
}

double rowOrthonormalityError(const ets_FloatMat& vA) {
  Eigen::MatrixXd v = toEigen(vA);
  return (v * v.transpose() - Eigen::MatrixXd::Identity(v.rows(), v.rows())).cwiseAbs().maxCoeff();
}

double columnOrthonormalityError(const ets_FloatMat& vA) {
  Eigen::MatrixXd v = toEigen(vA);
  return (v.transpose() * v - Eigen::MatrixXd::Identity(v.cols(), v.cols())).cwiseAbs().maxCoeff();
}

double eigenResidual(const ets_FloatMat& aA, const ebs_FloatArr& valuesA, const ets_FloatMat& vectorsA) {
  Eigen::MatrixXd a = toEigen(aA);
  Eigen::MatrixXd v = toEigen(vectorsA);
  double worst = 0;
  for (int32 r = 0; r < vectorsA.height(); ++r) {
    Eigen::VectorXd x = v.row(r).transpose();
    worst = std::max(worst, (a * x - valuesA[r] * x).cwiseAbs().maxCoeff());
  }
  return worst;
}

double similarityError(const ets_FloatMat& qA, const ets_FloatMat& tA, const ets_FloatMat& aA) {
  Eigen::MatrixXd back = toEigen(qA) * toEigen(tA) * toEigen(qA).transpose();
  return (back - toEigen(aA)).cwiseAbs().maxCoeff();
}

double reconstructionError(const ets_FloatMat& aA, const ets_FloatMat& uA, const ebs_FloatArr& dA,
                           const ets_FloatMat& vA) {
  Eigen::MatrixXd rebuilt = toEigen(uA) * toEigen(dA).asDiagonal() * toEigen(vA).transpose();
  return (rebuilt - toEigen(aA)).cwiseAbs().maxCoeff();
}

double maxAbs(const ets_FloatMat& mA) { return toEigen(mA).cwiseAbs().maxCoeff(); }

double maxAbsDiff(const std::vector<double>& aA, const std::vector<double>& bA) {
  return (toEigen(aA) - toEigen(bA)).cwiseAbs().maxCoeff();
}

double norm(const std::vector<double>& aA) { return toEigen(aA).norm(); }

std::vector<double> doublesOf(const ebs_FloatArr& aA) { return toDoubles(toEigen(aA)); }

std::vector<double> selfAdjointEigenvalues(const ets_FloatMat& aA) {
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> reference(toEigen(aA));
  return toDoubles(reference.eigenvalues());
}

std::vector<double> singularValues(const ets_FloatMat& aA) {
  Eigen::JacobiSVD<Eigen::MatrixXd> reference(toEigen(aA));
  return toDoubles(reference.singularValues());
}

std::vector<double> minimumNormSolution(const ets_FloatMat& aA, const ebs_FloatArr& bA) {
  return toDoubles(toEigen(aA).completeOrthogonalDecomposition().solve(toEigen(bA)));
}

double pseudoInverseError(const ets_FloatMat& aA, const ets_FloatMat& pA) {
  Eigen::MatrixXd expected = toEigen(aA).completeOrthogonalDecomposition().pseudoInverse();
  return (toEigen(pA) - expected).cwiseAbs().maxCoeff();
}

namespace {

// The unit lower and the upper factor of the compact LU form.
void luFactors(const ets_FloatMat& luA, Eigen::MatrixXd& lA, Eigen::MatrixXd& upA) {
  int32 n = luA.height();
  lA = Eigen::MatrixXd::Identity(n, n);
  upA = Eigen::MatrixXd::Zero(n, n);
  for (int32 r = 0; r < n; ++r) {
    for (int32 c = 0; c < n; ++c) (c < r ? lA(r, c) : upA(r, c)) = luA[r][c];
  }
}

}  // namespace

std::vector<double> luRowErrors(const ets_FloatMat& luA, const ebs_IntArr& permA, const ets_FloatMat& aA) {
  Eigen::MatrixXd l, up;
  luFactors(luA, l, up);
  Eigen::MatrixXd product = l * up;
  Eigen::MatrixXd original = toEigen(aA);
  std::vector<double> errors;
  for (int32 r = 0; r < luA.height(); ++r) {
    errors.push_back((product.row(r) - original.row(permA[r])).cwiseAbs().maxCoeff());
  }
  return errors;
}

double luLowerMaxAbs(const ets_FloatMat& luA) {
  Eigen::MatrixXd l, up;
  luFactors(luA, l, up);
  return l.cwiseAbs().maxCoeff();
}

ets_FloatVec randomFloatVec(int32 sizeA) { return fromEigen(Eigen::VectorXd::Random(sizeA)).column(0); }

}  // namespace stat_test
