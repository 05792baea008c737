// What every fake of the platform shares: its calls go to the platform's
// call log under "<name>.<operation>", where failures and "give nothing"
// can be scripted; it is counted while it lives; and its end goes into the
// same log as "~<name>", with the state of COM at that moment.
#pragma once

#include <string>
#include <utility>

#include "host/com_object.h"

namespace fake {

class Platform;

// Fakes alive now: 0 once a job has released everything it obtained.
int LiveObjects();

// The text of a double as the fakes log it: exact, so that two logged
// values are equal only when the values are.
std::string Number(double value);
// A wide string of plain ASCII as narrow text; "(null)" for null.
std::string Narrow(const wchar_t* wide);

class Fake {
 public:
  Fake(const Fake&) = delete;
  Fake& operator=(const Fake&) = delete;

 protected:
  Fake(Platform& platform, std::string name);
  // Logs "~<name>" with "nested" while more than the test's own level of
  // COM initialisation is open, else "outer".
  ~Fake();

  // Logs "<name>.<what>" and returns the failure scripted for it, or S_OK.
  HRESULT Call(const std::string& what, const std::string& args = "");
  bool GivesNothing(const std::string& what) const;

  Platform& platform_;

 private:
  std::string name_;
};

template <class Derived, class... Interfaces>
class FakeCom : public host::ComObject<Derived, Interfaces...>, protected Fake {
 protected:
  FakeCom(Platform& platform, std::string name) : Fake(platform, std::move(name)) {}

  // A query the tests can script: logged as "QueryInterface(<interfaceName>)".
  template <class Interface>
  HRESULT Queried(const char* interfaceName, Interface* self, void** ppv) {
    *ppv = nullptr;
    const std::string what = std::string("QueryInterface(") + interfaceName + ")";
    const HRESULT hr = Call(what);
    if (FAILED(hr) || GivesNothing(what)) return hr;
    return Answer(self, ppv);
  }

  // Hands out `self` as the interface asked for, with a reference.
  template <class Interface>
  HRESULT Answer(Interface* self, void** ppv) {
    *ppv = self;
    this->AddRef();
    return S_OK;
  }

  HRESULT NoInterface(void** ppv) {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
};

}  // namespace fake
