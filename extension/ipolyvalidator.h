// The parameter validator of the Poly interface's edits: the value must be
// a live scene node whose base object is an Editable Poly (the value then
// becomes that object), or an Editable Poly or poly object itself.
#pragma once

#include "pfunctionpublish.h"

class IPolyValidator : public FPValidator {
public:
    bool Validate(FPInterface* fpi, FunctionID fid, int paramNum, FPValue& val, WStr& message) override;
};

namespace Valdrune {
// The one validator, made on first use.
IPolyValidator* GetPolyValidator();
} // namespace Valdrune
