// SPDX-License-Identifier: MIT
// Purpose: a control's name, description and role for screen readers, given over the system's own accessible object.
#include "app/win32/accessible_control.h"

#include "platform/win32/system_error.h"

#include <commctrl.h>
#include <oleacc.h>

namespace enlazio::win32 {
namespace {

constexpr UINT_PTR kSubclassId = 0x41CC;

// One heap copy per control, owned by the subclass and deleted on WM_NCDESTROY; each
// SpokenAccessible takes its own copy, so an object a client still holds keeps its words after the
// control is gone.
struct Spoken {
    std::wstring name;
    std::wstring description;
    long role;
};

// Only a question about the control itself (CHILDID_SELF in a VT_I4) gets our words; any child
// element keeps the system's answers.
bool isSelf(const VARIANT& child)
{
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// Length-counted, so an empty value gives a zero-length BSTR rather than a null one; the caller
// frees it.
HRESULT text(const std::wstring& value, BSTR* out)
{
    if (out == nullptr)
        return E_INVALIDARG;
    *out = ::SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The system's object for the control, answering for itself with our words; everything else
// (place, state, default action, focus) is the system's own.
class SpokenAccessible final : public IAccessible {
public:
    // Takes over the one reference the caller got from CreateStdAccessibleObject; the destructor
    // releases it.
    SpokenAccessible(IAccessible* system, const Spoken& spoken) : m_system(system), m_spoken(spoken) { }
    SpokenAccessible(const SpokenAccessible&) = delete;
    SpokenAccessible& operator=(const SpokenAccessible&) = delete;

    // IAccessible derives from IDispatch, which derives from IUnknown, so all three ids are
    // answered with the same pointer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&m_references)); }
    // The count starts at 1 for the creator; the destructor is private, so reaching zero here is
    // the only way the object is destroyed.
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = ::InterlockedDecrement(&m_references);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    // The IDispatch calls go to the system object, so late-bound clients see its type information
    // and dispatch.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return m_system->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override
    {
        return m_system->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override
    {
        return m_system->GetIDsOfNames(iid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* badArgument) override
    {
        return m_system->Invoke(id, iid, locale, flags, parameters, result, exception, badArgument);
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return m_system->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override { return m_system->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override
    {
        return m_system->get_accChild(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        return isSelf(child) ? text(m_spoken.name, name) : m_system->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        return m_system->get_accValue(child, value);
    }
    // An empty description is not spoken as empty: the system's own description is given instead.
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override
    {
        if (isSelf(child) && !m_spoken.description.empty())
            return text(m_spoken.description, description);
        return m_system->get_accDescription(child, description);
    }
    // For the control itself the role is always our VT_I4 value, whatever the system would say.
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        if (!isSelf(child))
            return m_system->get_accRole(child, role);
        if (role == nullptr)
            return E_INVALIDARG;
        role->vt = VT_I4;
        role->lVal = m_spoken.role;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        return m_system->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override { return m_system->get_accHelp(child, help); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override
    {
        return m_system->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        return m_system->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override { return m_system->get_accFocus(focus); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override
    {
        return m_system->get_accSelection(selection);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return m_system->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override { return m_system->accSelect(flags, child); }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override
    {
        return m_system->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override
    {
        return m_system->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override
    {
        return m_system->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return m_system->accDoDefaultAction(child); }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override { return m_system->put_accName(child, name); }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        return m_system->put_accValue(child, value);
    }

private:
    // Private so that only Release can end the object, after the last client reference is gone.
    ~SpokenAccessible() { m_system->Release(); }

    IAccessible* m_system;
    Spoken m_spoken;
    // Starts at 1: the reference held by whoever created the object.
    LONG m_references = 1;
};

// The subclass procedure answers WM_GETOBJECT for the client area and frees the Spoken as the
// control is destroyed; data is the Spoken pointer given to SetWindowSubclass.
LRESULT CALLBACK spokenControl(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    auto* spoken = reinterpret_cast<Spoken*>(data);
    // The object id comes sign-extended in a 64-bit lParam: compared as the 32-bit value it is.
    if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == OBJID_CLIENT) {
        IAccessible* system = nullptr;
        if (SUCCEEDED(::CreateStdAccessibleObject(control, OBJID_CLIENT, __uuidof(IAccessible),
                                                  reinterpret_cast<void**>(&system)))) {
            // Created with a count of 1; LresultFromObject takes the reference the client will
            // hold, and Release then drops ours, so the client's references alone govern the
            // lifetime. Should LresultFromObject fail, this Release deletes the object.
            auto* object = new SpokenAccessible(system, *spoken);
            const LRESULT result = ::LresultFromObject(__uuidof(IAccessible), wParam, object);
            object->Release();
            return result;
        }
    } else if (message == WM_NCDESTROY) {
        ::RemoveWindowSubclass(control, &spokenControl, kSubclassId);
        // The subclass is removed first, so no later message reaches this procedure with the freed
        // pointer.
        delete spoken;
    }
    // Every other message, and WM_GETOBJECT when the system object cannot be made, goes on to the
    // control's own procedure.
    return ::DefSubclassProc(control, message, wParam, lParam);
}

} // namespace

// Widens both texts from UTF-8 once, here; the WM_GETOBJECT handler then copies them into each
// object it hands out.
void setAccessibleText(HWND control, const std::string& name, const std::string& description, long role)
{
    auto* spoken = new Spoken { platform::wideFromUtf8(name), platform::wideFromUtf8(description), role };
    // When the subclass cannot be set, nothing will ever free the Spoken, so it is deleted here
    // and the control keeps the system's own accessible object.
    if (::SetWindowSubclass(control, &spokenControl, kSubclassId, reinterpret_cast<DWORD_PTR>(spoken)) == FALSE)
        delete spoken;
}

} // namespace enlazio::win32
