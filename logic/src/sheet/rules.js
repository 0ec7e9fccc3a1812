// Conditions of conditional formats and validations, judged against cell values.

// Whether a rule's condition holds for a value. `context` carries what a condition may need
// beyond the value (for example the values of a list taken from a range).
export function conditionMatches(rule, value, context) {
  void rule;
  void value;
  void context;
  return false;
}
