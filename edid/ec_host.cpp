/*
 * Wraps each ECPrimary method behind a null check, an argument check and a catch-all, so an
 * exception becomes that function's failure value. The two calls that change the collection end
 * with FinishCall, which carries out a delete asked for from a host callback once no collection
 * change or editor click is still running.
 */
#include "edid/ec_host.h"

#include "edid/ec_primary.h"

namespace {

// A delete asked for from a callback waits until the call that made the
// callback has returned.
void FinishCall(ECPrimary *handle)
{
    // This runs after the method has returned, so its own busy count has already dropped. When the
    // call was nested inside an outer one, Busy stays true here, and the outer call's FinishCall
    // performs the delete instead.
    if (handle->DeletePending() && !handle->Busy() && !handle->InEditorCall())
        delete handle;
}

} // namespace

ECPrimary *EC_Create(int mode)
{
    try {
        return new ECPrimary(mode);
    } catch (...) {
        return nullptr;
    }
}

void EC_Delete(ECPrimary *handle)
{
    if (!handle)
        return;
    // Deleting now would free the instance under the call that made the callback. The request is
    // carried out later by FinishCall or by the editor's click handling.
    if (handle->Busy() || handle->InEditorCall()) {
        handle->RequestDelete();
        return;
    }
    try {
        delete handle;
    } catch (...) {
    }
}

bool EC_ClearBlocks(ECPrimary *handle)
{
    if (!handle)
        return false;
    bool result = false;
    try {
        result = handle->ClearBlocks();
    } catch (...) {
        result = false;
    }
    FinishCall(handle);
    return result;
}

int EC_AddBlock(ECPrimary *handle, const uint8_t *bytes, int length)
{
    if (!handle || !bytes || length < 0)
        return -1;
    int result = -1;
    try {
        result = handle->AddBlock(bytes, length);
    } catch (...) {
        result = -1;
    }
    FinishCall(handle);
    return result;
}

int EC_GetBlock(ECPrimary *handle, int index, uint8_t *buffer, int size)
{
    if (!handle || size < 0)
        return 0;
    try {
        return handle->GetBlock(index, buffer, size);
    } catch (...) {
        return 0;
    }
}

void EC_SetCallback(ECPrimary *handle, void *user, ECNotifyCallback fn)
{
    if (handle)
        handle->SetCallback(user, fn);
}

bool EC_AttachToWindow(ECPrimary *handle, QWidget *host)
{
    if (!handle)
        return false;
    try {
        return handle->AttachToWindow(host);
    } catch (...) {
        return false;
    }
}

bool EC_SetOptions(ECPrimary *handle, unsigned flags)
{
    if (!handle)
        return false;
    try {
        return handle->SetOptions(flags);
    } catch (...) {
        return false;
    }
}

void EC_Resize(ECPrimary *handle)
{
    if (!handle)
        return;
    try {
        handle->Resize();
    } catch (...) {
    }
}
