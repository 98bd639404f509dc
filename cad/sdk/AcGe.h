// Geometry: points, vectors, scales, matrices and circular arcs, in world coordinates
// (drawing units) unless a call says otherwise. Header only: the module and the host use
// these as plain values.
#pragma once

#include <cmath>

#include "cad/sdk/AdeskTypes.h"

// Tolerances for comparing points and vectors: two points are equal when their distance is
// at most equalPoint(), two vectors when their difference is at most equalVector() long.
class AcGeTol {
 public:
  AcGeTol() = default;
  double equalPoint() const { return m_equalPoint; }
  double equalVector() const { return m_equalVector; }
  void setEqualPoint(double tol) { m_equalPoint = tol; }
  void setEqualVector(double tol) { m_equalVector = tol; }

 private:
  // A distance equal to the tolerance still counts as equal, because the comparisons use <=. The
  // setters accept any value; a negative tolerance makes even identical points compare unequal.
  double m_equalPoint = 1e-10;
  double m_equalVector = 1e-12;
};

struct AcGeContext {
  // One mutable object shared by every caller that passes no tolerance. The default arguments
  // refer to it, so a change made here affects all later isEqualTo and isZeroLength calls that
  // rely on the default.
  static inline AcGeTol gTol;
};

class AcGeVector2d {
 public:
  AcGeVector2d() = default;
  AcGeVector2d(double xx, double yy) : x(xx), y(yy) {}
  // hypot avoids the overflow and underflow that squaring very large or very small components
  // could cause.
  double length() const { return std::hypot(x, y); }
  AcGeVector2d operator+(const AcGeVector2d& v) const { return {x + v.x, y + v.y}; }
  AcGeVector2d operator-(const AcGeVector2d& v) const { return {x - v.x, y - v.y}; }
  AcGeVector2d operator*(double s) const { return {x * s, y * s}; }
  AcGeVector2d operator-() const { return {-x, -y}; }
  // Exact comparison, so results of rounded arithmetic that should agree may differ here, and a
  // NaN component makes a vector unequal to itself.
  bool operator==(const AcGeVector2d& v) const { return x == v.x && y == v.y; }
  double x = 0.0;
  double y = 0.0;
};

class AcGePoint2d {
 public:
  AcGePoint2d() = default;
  AcGePoint2d(double xx, double yy) : x(xx), y(yy) {}
  static const AcGePoint2d kOrigin;
  AcGePoint2d operator+(const AcGeVector2d& v) const { return {x + v.x, y + v.y}; }
  AcGePoint2d operator-(const AcGeVector2d& v) const { return {x - v.x, y - v.y}; }
  AcGeVector2d operator-(const AcGePoint2d& p) const { return {x - p.x, y - p.y}; }
  double distanceTo(const AcGePoint2d& p) const { return (*this - p).length(); }
  // Exact comparison, coordinate by coordinate; isEqualTo compares within a tolerance.
  bool operator==(const AcGePoint2d& p) const { return x == p.x && y == p.y; }
  bool isEqualTo(const AcGePoint2d& p, const AcGeTol& tol = AcGeContext::gTol) const {
    return distanceTo(p) <= tol.equalPoint();
  }
  double x = 0.0;
  double y = 0.0;
};
// Defined after the class because a static member of the class's own type cannot be initialised
// while that type is still incomplete; inline lets every including source file share one
// definition.
inline const AcGePoint2d AcGePoint2d::kOrigin(0.0, 0.0);

class AcGeVector3d {
 public:
  AcGeVector3d() = default;
  AcGeVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
  static const AcGeVector3d kIdentity;
  static const AcGeVector3d kXAxis;
  static const AcGeVector3d kYAxis;
  static const AcGeVector3d kZAxis;

  // Squares the components directly, so magnitudes beyond about 1e154 overflow to infinity, unlike
  // the 2D version.
  double length() const { return std::sqrt(x * x + y * y + z * z); }
  double lengthSqrd() const { return x * x + y * y + z * z; }
  double dotProduct(const AcGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
  AcGeVector3d crossProduct(const AcGeVector3d& v) const {
    // Right-handed: x axis cross y axis gives the z axis, and swapping the operands flips the
    // sign. Parallel vectors give zero, so the result needs a check before it serves as a
    // direction.
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
  }
  // The unit vector of the same direction; a zero vector stays zero.
  AcGeVector3d normal() const {
    const double len = length();
    // The test is against exact zero, not the tolerance: a vector 1e-13 long is scaled up to unit
    // length although isZeroLength reports it as zero by default. For example, (3, 4, 0) has
    // length 5 and becomes (0.6, 0.8, 0).
    return len > 0.0 ? AcGeVector3d(x / len, y / len, z / len) : *this;
  }
  AcGeVector3d& normalize() { return *this = normal(); }
  bool isZeroLength(const AcGeTol& tol = AcGeContext::gTol) const {
    return length() <= tol.equalVector();
  }

  AcGeVector3d operator+(const AcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  AcGeVector3d operator-(const AcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
  AcGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
  // The divisor is not checked; zero yields infinite or NaN components instead of an error.
  AcGeVector3d operator/(double s) const { return {x / s, y / s, z / s}; }
  AcGeVector3d operator-() const { return {-x, -y, -z}; }
  AcGeVector3d& operator+=(const AcGeVector3d& v) { return *this = *this + v; }
  AcGeVector3d& operator-=(const AcGeVector3d& v) { return *this = *this - v; }
  AcGeVector3d& operator*=(double s) { return *this = *this * s; }
  bool operator==(const AcGeVector3d& v) const { return x == v.x && y == v.y && z == v.z; }
  bool isEqualTo(const AcGeVector3d& v, const AcGeTol& tol = AcGeContext::gTol) const {
    // Measures the length of the difference, not the angle between the two, so parallel vectors of
    // different lengths are unequal.
    return (*this - v).length() <= tol.equalVector();
  }

  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};
inline AcGeVector3d operator*(double s, const AcGeVector3d& v) { return v * s; }
inline const AcGeVector3d AcGeVector3d::kIdentity(0.0, 0.0, 0.0);
inline const AcGeVector3d AcGeVector3d::kXAxis(1.0, 0.0, 0.0);
inline const AcGeVector3d AcGeVector3d::kYAxis(0.0, 1.0, 0.0);
inline const AcGeVector3d AcGeVector3d::kZAxis(0.0, 0.0, 1.0);

class AcGePoint3d {
 public:
  AcGePoint3d() = default;
  AcGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
  static const AcGePoint3d kOrigin;

  AcGePoint3d operator+(const AcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  AcGePoint3d operator-(const AcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
  // The difference of two points is a vector, the displacement from p to this point. There is no
  // sum of two points; use asVector() where a position must act as an offset.
  AcGeVector3d operator-(const AcGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
  AcGePoint3d& operator+=(const AcGeVector3d& v) { return *this = *this + v; }
  AcGePoint3d& operator-=(const AcGeVector3d& v) { return *this = *this - v; }
  AcGeVector3d asVector() const { return {x, y, z}; }
  double distanceTo(const AcGePoint3d& p) const { return (*this - p).length(); }
  // Exact comparison, coordinate by coordinate; isEqualTo compares within a tolerance.
  bool operator==(const AcGePoint3d& p) const { return x == p.x && y == p.y && z == p.z; }
  bool isEqualTo(const AcGePoint3d& p, const AcGeTol& tol = AcGeContext::gTol) const {
    return distanceTo(p) <= tol.equalPoint();
  }

  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};
inline const AcGePoint3d AcGePoint3d::kOrigin(0.0, 0.0, 0.0);

// Scale factors along the three axes.
class AcGeScale3d {
 public:
  AcGeScale3d() = default;
  // Explicit, so a bare number is not silently taken as a uniform scale where an AcGeScale3d is
  // expected.
  explicit AcGeScale3d(double s) : sx(s), sy(s), sz(s) {}
  AcGeScale3d(double x, double y, double z) : sx(x), sy(y), sz(z) {}
  bool operator==(const AcGeScale3d& s) const { return sx == s.sx && sy == s.sy && sz == s.sz; }
  double sx = 1.0;
  double sy = 1.0;
  double sz = 1.0;
};

// An affine transformation of points: p' = L·p + t, stored as a 4×4 matrix whose last row
// is 0 0 0 1. entry[row][column].
class AcGeMatrix3d {
 public:
  AcGeMatrix3d() = default;
  static const AcGeMatrix3d kIdentity;

  static AcGeMatrix3d translation(const AcGeVector3d& v) {
    AcGeMatrix3d m;
    m.entry[0][3] = v.x;
    m.entry[1][3] = v.y;
    m.entry[2][3] = v.z;
    return m;
  }
  // Rotation by angle (radians, counter-clockwise seen from the tip of axis) about the
  // line through center along axis.
  static AcGeMatrix3d rotation(double angle, const AcGeVector3d& axis,
                               const AcGePoint3d& center = AcGePoint3d::kOrigin) {
    // The formula below holds only for a unit axis, hence the normalising. The axis must not be
    // zero: u would then stay zero and the 3×3 part would reduce to cos(angle) on the diagonal,
    // which is not a rotation.
    const AcGeVector3d u = axis.normal();
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double t = 1.0 - c;
    AcGeMatrix3d m;
    // Axis-angle formula. For a quarter turn about z, c = 0, s = 1 and t = 1, so entry[0][1] is -1
    // and entry[1][0] is 1, which takes (1, 0, 0) to (0, 1, 0).
    m.entry[0][0] = t * u.x * u.x + c;
    m.entry[0][1] = t * u.x * u.y - s * u.z;
    m.entry[0][2] = t * u.x * u.z + s * u.y;
    m.entry[1][0] = t * u.x * u.y + s * u.z;
    m.entry[1][1] = t * u.y * u.y + c;
    m.entry[1][2] = t * u.y * u.z - s * u.x;
    m.entry[2][0] = t * u.x * u.z - s * u.y;
    m.entry[2][1] = t * u.y * u.z + s * u.x;
    m.entry[2][2] = t * u.z * u.z + c;
    // Read from right to left: move the centre to the origin, turn, move back. With centre (1, 0,
    // 0) and a quarter turn about z, the point (2, 0, 0) goes to (1, 0, 0), then (0, 1, 0), then
    // (1, 1, 0).
    return translation(center.asVector()) * m * translation(-center.asVector());
  }
  static AcGeMatrix3d scaling(const AcGeScale3d& s,
                              const AcGePoint3d& center = AcGePoint3d::kOrigin) {
    AcGeMatrix3d m;
    m.entry[0][0] = s.sx;
    m.entry[1][1] = s.sy;
    m.entry[2][2] = s.sz;
    // The centre is the fixed point: factor 2 about x = 1 takes x = 3 to 2, then 4, then 5. A
    // negative factor mirrors, and a zero factor flattens that axis so the matrix has no inverse.
    return translation(center.asVector()) * m * translation(-center.asVector());
  }
  // The matrix that maps the coordinate system (origin; x, y, z axes) to world
  // coordinates: a point (a, b, c) of the system goes to origin + a·x + b·y + c·z.
  static AcGeMatrix3d alignCoordSys(const AcGePoint3d& origin, const AcGeVector3d& xAxis,
                                    const AcGeVector3d& yAxis, const AcGeVector3d& zAxis) {
    AcGeMatrix3d m;
    // The axes become the columns as given. They are neither normalised nor checked for being
    // perpendicular, so longer axes scale and slanted ones shear.
    const AcGeVector3d axes[3] = {xAxis, yAxis, zAxis};
    for (int col = 0; col < 3; ++col) {
      m.entry[0][col] = axes[col].x;
      m.entry[1][col] = axes[col].y;
      m.entry[2][col] = axes[col].z;
    }
    m.entry[0][3] = origin.x;
    m.entry[1][3] = origin.y;
    m.entry[2][3] = origin.z;
    return m;
  }

  AcGeMatrix3d operator*(const AcGeMatrix3d& b) const {
    // Built in a separate matrix, so an operand may also be the target of the assignment, as in
    // preMultBy and postMultBy.
    AcGeMatrix3d r;
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        double sum = 0.0;
        // Row times column, so in a * b the right operand b acts on a point first. Swapping the
        // operands generally gives a different transformation.
        for (int k = 0; k < 4; ++k) sum += entry[i][k] * b.entry[k][j];
        r.entry[i][j] = sum;
      }
    }
    return r;
  }
  // left takes effect after the transformation already held, whereas postMultBy makes its argument
  // take effect before it.
  AcGeMatrix3d& preMultBy(const AcGeMatrix3d& left) { return *this = left * *this; }
  AcGeMatrix3d& postMultBy(const AcGeMatrix3d& right) { return *this = *this * right; }

  AcGePoint3d transformPoint(const AcGePoint3d& p) const {
    // Uses only the first three rows and never divides by a fourth coordinate, so it relies on the
    // last row being 0 0 0 1.
    return {entry[0][0] * p.x + entry[0][1] * p.y + entry[0][2] * p.z + entry[0][3],
            entry[1][0] * p.x + entry[1][1] * p.y + entry[1][2] * p.z + entry[1][3],
            entry[2][0] * p.x + entry[2][1] * p.y + entry[2][2] * p.z + entry[2][3]};
  }
  AcGeVector3d transformVector(const AcGeVector3d& v) const {
    // Leaves out the translation column, since a direction does not change when moved. Under
    // unequal scaling a surface normal sent through here loses its right angle: with factors (2,
    // 1, 1), the perpendicular pair (1, 1, 0) and (1, -1, 0) becomes (2, 1, 0) and (2, -1, 0).
    return {entry[0][0] * v.x + entry[0][1] * v.y + entry[0][2] * v.z,
            entry[1][0] * v.x + entry[1][1] * v.y + entry[1][2] * v.z,
            entry[2][0] * v.x + entry[2][1] * v.y + entry[2][2] * v.z};
  }

  // Starts as the identity, which lets the factory functions above fill in only the entries that
  // differ.
  double entry[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};
inline const AcGeMatrix3d AcGeMatrix3d::kIdentity{};

inline AcGePoint3d operator*(const AcGeMatrix3d& m, const AcGePoint3d& p) {
  return m.transformPoint(p);
}

// A circular arc in space: centre, radius, the plane's normal, the reference vector from
// which angles are measured (counter-clockwise about the normal), and the start and end
// angles in radians (end > start; a full circle spans 2π).
class AcGeCircArc3d {
 public:
  AcGeCircArc3d() = default;
  // Both directions are reduced to unit length; radius and angles are stored unchecked. The caller
  // must pass a non-zero normal and a non-zero refVec perpendicular to it, since pointAtAngle
  // builds on both.
  AcGeCircArc3d(const AcGePoint3d& center, const AcGeVector3d& normal, const AcGeVector3d& refVec,
                double radius, double startAngle, double endAngle)
      : m_center(center),
        m_normal(normal.normal()),
        m_refVec(refVec.normal()),
        m_radius(radius),
        m_startAngle(startAngle),
        m_endAngle(endAngle) {}

  AcGePoint3d center() const { return m_center; }
  double radius() const { return m_radius; }
  AcGeVector3d normal() const { return m_normal; }
  AcGeVector3d refVec() const { return m_refVec; }
  double startAng() const { return m_startAngle; }
  double endAng() const { return m_endAngle; }
  AcGePoint3d startPoint() const { return pointAtAngle(m_startAngle); }
  AcGePoint3d endPoint() const { return pointAtAngle(m_endAngle); }
  // The point at the angle (radians) from the reference vector, counter-clockwise.
  AcGePoint3d pointAtAngle(double angle) const {
    // Completes the in-plane axes, a quarter turn counter-clockwise from the reference vector. It
    // has unit length only when the normal and the reference vector are perpendicular; otherwise
    // the points trace an ellipse.
    const AcGeVector3d perp = m_normal.crossProduct(m_refVec);
    // With normal z, reference x, radius 2 and angle π/2, perp is the y axis and the point is the
    // centre plus (0, 2, 0). Angles outside the arc's start and end are accepted too.
    return m_center + m_refVec * (m_radius * std::cos(angle)) + perp * (m_radius * std::sin(angle));
  }

  AcGeCircArc3d& setCenter(const AcGePoint3d& c) {
    m_center = c;
    return *this;
  }
  AcGeCircArc3d& setRadius(double r) {
    m_radius = r;
    return *this;
  }
  AcGeCircArc3d& set(const AcGePoint3d& center, const AcGeVector3d& normal,
                     const AcGeVector3d& refVec, double radius, double startAngle,
                     double endAngle) {
    // Goes through the constructor so that the new normal and reference vector are normalised as
    // well.
    return *this = AcGeCircArc3d(center, normal, refVec, radius, startAngle, endAngle);
  }

 private:
  AcGePoint3d m_center;
  // These defaults are already unit length and perpendicular, so a default arc needs only a radius
  // and angles to describe one in the xy plane around the origin.
  AcGeVector3d m_normal = AcGeVector3d::kZAxis;
  AcGeVector3d m_refVec = AcGeVector3d::kXAxis;
  double m_radius = 0.0;
  double m_startAngle = 0.0;
  double m_endAngle = 0.0;
};
