#include "regression/locus_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "regression/p_values.h"

namespace veltro {
namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double kLargestInflation = 50.0;  // variance inflation beyond which a dosage gives no estimate
constexpr int kNewtonSteps = 25;
constexpr int kFirthSteps = 100;
constexpr double kConverged = 1e-10;  // largest Newton step, relative to the largest estimate

LocusFit NoEstimate() { return LocusFit{kNotANumber, kNotANumber, kNotANumber, kNotANumber, kNotANumber, false}; }

Eigen::VectorXd Logistic(const Eigen::VectorXd& eta) {
  return eta.unaryExpr([](double v) { return 1.0 / (1.0 + std::exp(-v)); });
}

double LogLikelihood(const Eigen::VectorXd& y, const Eigen::VectorXd& eta) {
  double sum = 0.0;
  for (Eigen::Index i = 0; i < y.size(); ++i) {
    // log(1 + e^eta) without overflow
    const double softplus = eta[i] > 0.0 ? eta[i] + std::log1p(std::exp(-eta[i])) : std::log1p(std::exp(eta[i]));
    sum += y[i] * eta[i] - softplus;
  }
  return sum;
}

// Newton-Raphson for the logistic likelihood from start. True when the
// steps shrink to nothing within kNewtonSteps with finite estimates; false
// when they do not (separation: some estimate runs off to infinity).
// information is left at the last step's start, which the step (below
// kConverged) moves by less than it carries digits.
bool NewtonLogistic(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, Eigen::VectorXd& beta,
                    Eigen::MatrixXd& information) {
  for (int step = 0; step < kNewtonSteps; ++step) {
    const Eigen::VectorXd mu = Logistic(x * beta);
    const Eigen::VectorXd w = mu.array() * (1.0 - mu.array());
    information = x.transpose() * w.asDiagonal() * x;
    const Eigen::LDLT<Eigen::MatrixXd> solver(information);
    if (solver.info() != Eigen::Success) return false;
    const Eigen::VectorXd move = solver.solve(x.transpose() * (y - mu));
    beta += move;
    if (!beta.allFinite()) return false;
    if (move.cwiseAbs().maxCoeff() <= kConverged * (1.0 + beta.cwiseAbs().maxCoeff())) return true;
  }
  return false;
}

// NewtonLogistic for the locus model, the design being the covariates and
// the dosage: each step's information assembled from the covariates'
// pairwise products (NullFit::covariateProducts) and the dosage's row, and
// every buffer reused, as it runs at every locus. information is left at
// the last step's start.
bool LocusNewton(const CovariateModel& model, const NullFit& fit, const Eigen::VectorXd& dosage,
                 Eigen::VectorXd& beta, Eigen::MatrixXd& information) {
  const Eigen::MatrixXd& c = model.covariates;
  const Eigen::Index n = c.rows(), k = c.cols();
  Eigen::VectorXd mu(n), residual(n), weightedDosage(n), upper(fit.covariateProducts.cols()), gradient(k + 1),
      move(k + 1);
  Eigen::LDLT<Eigen::MatrixXd> solver(k + 1);
  information.resize(k + 1, k + 1);
  for (int step = 0; step < kNewtonSteps; ++step) {
    mu.noalias() = c * beta.head(k);
    mu += beta[k] * dosage;
    mu = 1.0 / (1.0 + (-mu.array()).exp());
    residual = model.trait - mu;
    mu = mu.array() * (1.0 - mu.array());  // the weights from here on
    upper.noalias() = fit.covariateProducts.transpose() * mu;
    for (Eigen::Index b = 0, pair = 0; b < k; ++b) {
      for (Eigen::Index a = 0; a <= b; ++a, ++pair) information(a, b) = information(b, a) = upper[pair];
    }
    weightedDosage = mu.cwiseProduct(dosage);
    information.col(k).head(k).noalias() = c.transpose() * weightedDosage;
    information.row(k).head(k) = information.col(k).head(k).transpose();
    information(k, k) = weightedDosage.dot(dosage);
    gradient.head(k).noalias() = c.transpose() * residual;
    gradient[k] = dosage.dot(residual);
    solver.compute(information);
    if (solver.info() != Eigen::Success) return false;
    move = solver.solve(gradient);
    beta += move;
    if (!beta.allFinite()) return false;
    if (move.cwiseAbs().maxCoeff() <= kConverged * (1.0 + beta.cwiseAbs().maxCoeff())) return true;
  }
  return false;
}

// log L + log det(I) / 2, and the information I, at beta.
double PenalisedLikelihood(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, const Eigen::VectorXd& beta,
                           Eigen::MatrixXd& information) {
  const Eigen::VectorXd eta = x * beta;
  const Eigen::VectorXd mu = Logistic(eta);
  const Eigen::VectorXd w = mu.array() * (1.0 - mu.array());
  information = x.transpose() * w.asDiagonal() * x;
  const Eigen::LDLT<Eigen::MatrixXd> solver(information);
  const double logDet = solver.vectorD().array().log().sum();
  return LogLikelihood(y, eta) + 0.5 * logDet;
}

// Firth's modified score U* = X'(y - mu + h (1/2 - mu)), h the leverages of
// W^1/2 X (X'WX)^-1 X'W^1/2, solved by Newton steps halved until the
// penalised likelihood rises; done when the step or the rise of the
// penalised likelihood is negligible (under separation its surface can be
// so flat that the steps shrink only slowly).
bool FirthLogistic(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, Eigen::VectorXd& beta) {
  Eigen::MatrixXd information;
  double current = PenalisedLikelihood(x, y, beta, information);
  for (int step = 0; step < kFirthSteps; ++step) {
    const Eigen::VectorXd mu = Logistic(x * beta);
    const Eigen::VectorXd w = mu.array() * (1.0 - mu.array());
    const Eigen::LDLT<Eigen::MatrixXd> solver(information);
    if (solver.info() != Eigen::Success) return false;
    const Eigen::MatrixXd inverse = solver.solve(Eigen::MatrixXd::Identity(x.cols(), x.cols()));
    const Eigen::VectorXd leverage = ((x * inverse).cwiseProduct(x)).rowwise().sum().cwiseProduct(w);
    const Eigen::VectorXd score =
        x.transpose() * (y - mu + leverage.cwiseProduct((0.5 - mu.array()).matrix()));
    Eigen::VectorXd move = inverse * score;
    Eigen::MatrixXd trialInformation;
    const double before = current;
    for (int halving = 0; halving < 30; ++halving) {
      const Eigen::VectorXd trial = beta + move;
      const double value = PenalisedLikelihood(x, y, trial, trialInformation);
      if (std::isfinite(value) && value >= current - 1e-12 * std::fabs(current)) {
        beta = trial;
        current = value;
        information = trialInformation;
        break;
      }
      move *= 0.5;
    }
    if (move.cwiseAbs().maxCoeff() <= kConverged * (1.0 + beta.cwiseAbs().maxCoeff()) ||
        current - before <= kConverged * (1.0 + std::fabs(current))) {
      return beta.allFinite();
    }
  }
  return false;
}

// The dosage residualised on the covariates in the fit's metric, scaled by
// W^1/2, and d~'W d~; false where the dosage gives no estimate.
bool ResidualDosage(const NullFit& fit, const Eigen::VectorXd& dosage, Eigen::VectorXd& scaled, double& squares) {
  scaled = dosage.cwiseProduct(fit.rootWeights);
  const double along = fit.rootWeights.dot(scaled);
  const double centred = scaled.squaredNorm() - along * along / fit.rootWeights.squaredNorm();
  scaled -= fit.basis * (fit.basis.transpose() * scaled);
  squares = scaled.squaredNorm();
  return centred > 0.0 && squares * kLargestInflation > centred;
}

// The score statistic of a binary trait (see the header), given the
// residualised dosage.
double BinaryScore(const NullFit& fit, const Eigen::VectorXd& scaled, double squares) {
  return scaled.dot(fit.scaledResidual) / std::sqrt(squares);
}

LocusFit LinearLocus(const NullFit& fit, const Eigen::VectorXd& dosage) {
  Eigen::VectorXd residualDosage;
  double squares = 0.0;
  if (!ResidualDosage(fit, dosage, residualDosage, squares)) return NoEstimate();
  const double df = static_cast<double>(fit.basis.rows() - fit.basis.cols() - 1);
  LocusFit locus;
  locus.beta = residualDosage.dot(fit.residual) / squares;
  const double rss = fit.residualSquares - locus.beta * locus.beta * squares;
  locus.se = std::sqrt(rss / df / squares);
  locus.z = locus.beta / locus.se;
  locus.p = TwoSidedStudentPValue(locus.z, df);
  locus.score = locus.z;
  return locus;
}

LocusFit LogisticLocus(const CovariateModel& model, const NullFit& fit, const Eigen::VectorXd& dosage) {
  Eigen::VectorXd residualDosage;
  double squares = 0.0;
  if (!ResidualDosage(fit, dosage, residualDosage, squares)) return NoEstimate();
  const Eigen::Index k = model.covariates.cols();
  LocusFit locus = NoEstimate();
  locus.score = BinaryScore(fit, residualDosage, squares);
  // The first Newton step off (covariate fit, 0): its dosage part is the
  // score over d~'W d~, its covariate part that times the regression of the
  // dosage on the covariates in the fit's metric.
  const double oneStep = residualDosage.dot(fit.scaledResidual) / squares;
  const Eigen::VectorXd onCovariates =
      fit.covariateInformation.ldlt().solve(model.covariates.transpose() * fit.weights.cwiseProduct(dosage));
  Eigen::VectorXd beta(k + 1);
  beta << fit.coefficients - oneStep * onCovariates, oneStep;
  Eigen::MatrixXd information;
  if (!LocusNewton(model, fit, dosage, beta, information)) {
    Eigen::MatrixXd x(model.covariates.rows(), k + 1);
    x << model.covariates, dosage;
    beta << fit.coefficients, 0.0;
    locus.firth = true;
    if (!FirthLogistic(x, model.trait, beta)) return locus;
    const Eigen::VectorXd mu = Logistic(x * beta);
    information = x.transpose() * (mu.array() * (1.0 - mu.array())).matrix().asDiagonal() * x;
  }
  const Eigen::VectorXd unit = Eigen::VectorXd::Unit(k + 1, k);
  const double variance = information.ldlt().solve(unit)[k];
  locus.beta = beta[k];
  locus.se = std::sqrt(variance);
  locus.z = locus.beta / locus.se;
  locus.p = TwoSidedNormalPValue(locus.z);
  return locus;
}

// Orthonormal basis of the columns of a (full column rank), or false.
bool OrthonormalBasis(const Eigen::MatrixXd& a, Eigen::MatrixXd& basis) {
  const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(a);
  if (qr.rank() < a.cols()) return false;
  basis = qr.householderQ() * Eigen::MatrixXd::Identity(a.rows(), a.cols());
  return true;
}

}  // namespace

std::string FitCovariateModel(const CovariateModel& model, NullFit& fit) {
  const Eigen::Index n = model.covariates.rows(), k = model.covariates.cols();
  if (n < k + 2) {
    return std::to_string(n) + " members with a complete trait and covariates, fewer than the " +
           std::to_string(k + 2) + " the model's coefficients need";
  }
  fit.kind = model.kind;
  if (model.kind == TraitKind::kQuantitative) {
    fit.weights = Eigen::VectorXd::Ones(n);
    if (!OrthonormalBasis(model.covariates, fit.basis)) return "the covariates are linearly dependent";
    fit.coefficients = model.covariates.colPivHouseholderQr().solve(model.trait);
    fit.residual = model.trait - fit.basis * (fit.basis.transpose() * model.trait);
    fit.residualSquares = fit.residual.squaredNorm();
    fit.rootWeights = fit.weights;
    fit.scaledResidual = fit.residual;
    return "";
  }
  const double cases = model.trait.sum();
  if (cases < 1.0 || cases > static_cast<double>(n) - 1.0) return "the binary trait takes one value only";
  fit.coefficients = Eigen::VectorXd::Zero(k);
  fit.coefficients[0] = std::log(cases / (static_cast<double>(n) - cases));
  Eigen::MatrixXd information;
  if (!NewtonLogistic(model.covariates, model.trait, fit.coefficients, information)) {
    return "the logistic fit of the trait on the covariates does not converge (a covariate separates the groups)";
  }
  const Eigen::VectorXd mu = Logistic(model.covariates * fit.coefficients);
  fit.weights = mu.array() * (1.0 - mu.array());
  fit.residual = model.trait - mu;
  fit.residualSquares = fit.residual.squaredNorm();
  fit.rootWeights = fit.weights.cwiseSqrt();
  fit.scaledResidual = fit.residual.cwiseQuotient(fit.rootWeights);
  if (!OrthonormalBasis(fit.rootWeights.asDiagonal() * model.covariates, fit.basis)) {
    return "the covariates are linearly dependent";
  }
  fit.covariateProducts.resize(n, k * (k + 1) / 2);
  for (Eigen::Index b = 0, pair = 0; b < k; ++b) {
    for (Eigen::Index a = 0; a <= b; ++a, ++pair) {
      fit.covariateProducts.col(pair) = model.covariates.col(a).cwiseProduct(model.covariates.col(b));
    }
  }
  fit.covariateInformation = information;
  return "";
}

LocusFit FitLocus(const CovariateModel& model, const NullFit& fit, const Eigen::VectorXd& dosage) {
  return model.kind == TraitKind::kQuantitative ? LinearLocus(fit, dosage) : LogisticLocus(model, fit, dosage);
}

double LocusScore(const NullFit& fit, const Eigen::VectorXd& dosage) {
  if (fit.kind == TraitKind::kQuantitative) return LinearLocus(fit, dosage).score;
  Eigen::VectorXd residualDosage;
  double squares = 0.0;
  if (!ResidualDosage(fit, dosage, residualDosage, squares)) return kNotANumber;
  return BinaryScore(fit, residualDosage, squares);
}

void ResidualStatistics(const NullFit& fit, const Eigen::VectorXd& dosage, const Eigen::MatrixXd& residuals,
                        const Eigen::VectorXd& residualSquares, Eigen::VectorXd& statistics) {
  Eigen::VectorXd residualDosage;
  double squares = 0.0;
  statistics.resize(residuals.cols());
  if (!ResidualDosage(fit, dosage, residualDosage, squares)) {
    statistics.setConstant(kNotANumber);
    return;
  }
  // d~'e: the scaled dosage back in the members' metric
  const Eigen::VectorXd weighted = residualDosage.cwiseQuotient(fit.rootWeights);
  const Eigen::VectorXd products = residuals.transpose() * weighted;
  if (fit.kind == TraitKind::kBinary) {
    statistics = products / std::sqrt(squares);
    return;
  }
  const double df = static_cast<double>(fit.basis.rows() - fit.basis.cols() - 1);
  for (Eigen::Index b = 0; b < products.size(); ++b) {
    const double rss = residualSquares[b] - products[b] * products[b] / squares;
    statistics[b] = products[b] / std::sqrt(squares * rss / df);
  }
}

}  // namespace veltro
