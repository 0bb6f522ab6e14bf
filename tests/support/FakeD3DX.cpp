/*
 * Answers shader assembly and compile calls from a queue of prepared results instead of doing any
 * work. An entry point records its name, takes the next answer and lets one shared helper fill the
 * caller's out parameters. Constant tables handed out this way log what is written through them.
 * Queue, default answer and both logs live in one process-wide state, so a test should call reset
 * before it queues answers of its own.
 */
#include "tests/support/FakeD3DX.h"

#include "engine/platform/host/HostModules.h"

#include <deque>

using namespace tov::host::d3d;

namespace tov {
namespace test {

namespace {

struct SFakeState {
    std::deque<SFakeD3DXAnswer> answers;
    SFakeD3DXAnswer defaultAnswer;
    std::vector<std::string> calls;
    std::vector<std::string> writes;
};

SFakeState& state() {
    // Allocated once and not deleted, so the state is still there for calls made while static
    // objects are destroyed at exit.
    static SFakeState* const fake = new SFakeState;
    return *fake;
}

// Returns a copy, because a queued answer leaves the queue here; the default answer stays in place
// and serves any number of calls.
SFakeD3DXAnswer nextAnswer() {
    SFakeState& fake = state();
    if (fake.answers.empty()) {
        return fake.defaultAnswer;
    }
    SFakeD3DXAnswer answer = fake.answers.front();
    fake.answers.pop_front();
    return answer;
}

// A constant's handle is its index plus one, which keeps 0 free to mean "none". The table holds
// its own copy of the constants, since the answer it was made from is gone once the call returns.
class CFakeConstantTable final : public CCountedObject<ID3DXConstantTable> {
public:
    explicit CFakeConstantTable(const std::vector<SFakeD3DXConstant>& constants) : m_constants(constants) {}

    TResult getDesc(SConstantTableDesc* desc) override {
        if (!desc) {
            return D3DERR_INVALIDCALL;
        }
        desc->creator = "fake";
        desc->constants = uint32_t(m_constants.size());
        return D3D_OK;
    }
    TConstantHandle getConstant(TConstantHandle parent, uint32_t index) override {
        // The list is flat, so only parent 0 has entries. With two constants, indexes 0 and 1 give
        // handles 1 and 2, and index 2 gives 0.
        return parent == 0 && index < m_constants.size() ? TConstantHandle(index + 1) : 0;
    }
    TConstantHandle getConstantByName(TConstantHandle parent, const char* name) override {
        for (size_t i = 0; parent == 0 && name && i < m_constants.size(); ++i) {
            if (m_constants[i].name == name) {
                return TConstantHandle(i + 1);
            }
        }
        return 0;
    }
    TResult getConstantDesc(TConstantHandle constant, SConstantDesc* desc, uint32_t* count) override {
        if (!desc || !count || constant == 0 || constant > m_constants.size()) {
            return D3DERR_INVALIDCALL;
        }
        const SFakeD3DXConstant& found = m_constants[constant - 1];
        // The name points into this table's own copy and is valid only as long as the table lives.
        desc->name = found.name.c_str();
        desc->registerIndex = found.registerIndex;
        desc->registerCount = found.registerCount;
        *count = 1;
        return D3D_OK;
    }
    TResult setFloatArray(IDirect3DDevice9* device, TConstantHandle constant, const float* values,
                          uint32_t count) override {
        if (!device || !values || constant == 0 || constant > m_constants.size()) {
            return D3DERR_INVALIDCALL;
        }
        // Only the name and the count are logged; the values are not kept.
        state().writes.push_back(m_constants[constant - 1].name + " " + std::to_string(count));
        return D3D_OK;
    }
    TResult setDefaults(IDirect3DDevice9* device) override {
        if (!device) {
            return D3DERR_INVALIDCALL;
        }
        state().writes.push_back("defaults");
        return D3D_OK;
    }

private:
    std::vector<SFakeD3DXConstant> m_constants;
};

// Hands out the answer's buffers; the constant table only where asked for.
TResult answer(const SFakeD3DXAnswer& given, ID3DXBuffer** shader, ID3DXBuffer** errors,
               ID3DXConstantTable** constants) {
    static const uint32_t kCode[2] = {0xFFFE0200u, 0x0000FFFFu};
    // An out parameter may be null when the caller has no use for it. Those given are written even
    // when the result is a failure, so the caller finds either a buffer or null and no stale
    // pointer.
    if (shader) {
        *shader = given.code ? createD3DXBuffer(kCode, sizeof kCode) : nullptr;
    }
    if (errors) {
        *errors = given.errors.empty() ? nullptr
                                       : createD3DXBuffer(given.errors.data(), uint32_t(given.errors.size()));
    }
    if (constants) {
        *constants = given.constants.empty() ? nullptr : new CFakeConstantTable(given.constants);
    }
    return given.result;
}

TResult assembleShader(const char*, uint32_t, const void*, void*, uint32_t, ID3DXBuffer** shader,
                       ID3DXBuffer** errors) {
    state().calls.push_back("D3DXAssembleShader");
    // An assembly has no constant table to return, so constants set in the answer are dropped.
    return answer(nextAnswer(), shader, errors, nullptr);
}

TResult assembleShader8(const void*, uint32_t, uint32_t, ID3DXBuffer** constants, ID3DXBuffer** shader,
                        ID3DXBuffer** errors) {
    // Recorded under the same name as the D3DX 9 assembler, so the log does not tell the two
    // apart.
    state().calls.push_back("D3DXAssembleShader");
    if (constants) {
        *constants = nullptr;
    }
    return answer(nextAnswer(), shader, errors, nullptr);
}

TResult assembleShaderFromFile(const char*, const void*, void*, uint32_t, ID3DXBuffer** shader,
                               ID3DXBuffer** errors) {
    state().calls.push_back("D3DXAssembleShaderFromFileA");
    return answer(nextAnswer(), shader, errors, nullptr);
}

TResult compileShader(const char*, uint32_t, const void*, void*, const char* function, const char* profile,
                      uint32_t, ID3DXBuffer** shader, ID3DXBuffer** errors, ID3DXConstantTable** constants) {
    // A null function or profile is logged as empty text with its blank kept, so without a
    // function two blanks stand before the profile.
    state().calls.push_back(std::string("D3DXCompileShader ") + (function ? function : "") + " " +
                            (profile ? profile : ""));
    return answer(nextAnswer(), shader, errors, constants);
}

TResult compileShaderFromFile(const char*, const void*, void*, const char*, const char*, uint32_t,
                              ID3DXBuffer** shader, ID3DXBuffer** errors, ID3DXConstantTable** constants) {
    // Unlike compileShader, this logs neither function nor profile.
    state().calls.push_back("D3DXCompileShaderFromFileA");
    return answer(nextAnswer(), shader, errors, constants);
}

template <class TFunction> host::SModuleFunction exported(const char* name, TFunction function) {
    host::SModuleFunction entry;
    entry.name = name;
    // The signature is lost here; whoever looks the function up must cast it back to the type it
    // is registered with in registerModule before calling it.
    entry.function = reinterpret_cast<host::HostFunction>(function);
    return entry;
}

} // namespace

void CFakeD3DX::registerModule() {
    host::getModuleRegistry().registerModule(
        kD3DX9ModuleName,
        {exported("D3DXAssembleShader", TD3DXAssembleShader(&assembleShader)),
         exported("D3DXAssembleShaderFromFileA", TD3DXAssembleShaderFromFileA(&assembleShaderFromFile)),
         exported("D3DXCompileShader", TD3DXCompileShader(&compileShader)),
         exported("D3DXCompileShaderFromFileA", TD3DXCompileShaderFromFileA(&compileShaderFromFile))});
}

TD3DX8AssembleShader CFakeD3DX::assembler8() {
    return &assembleShader8;
}

// The module's registration is left alone. The default answer is assigned in place, so a reference
// from defaultAnswer stays valid.
void CFakeD3DX::reset() {
    SFakeState& fake = state();
    fake.answers.clear();
    fake.defaultAnswer = SFakeD3DXAnswer();
    fake.calls.clear();
    fake.writes.clear();
}

void CFakeD3DX::queue(const SFakeD3DXAnswer& answer) {
    state().answers.push_back(answer);
}

// Changes made through this reference affect later calls that find the queue empty, until reset.
SFakeD3DXAnswer& CFakeD3DX::defaultAnswer() {
    return state().defaultAnswer;
}

// This is the live log, not a copy: it grows with later calls and is emptied by reset.
const std::vector<std::string>& CFakeD3DX::calls() {
    return state().calls;
}

const std::vector<std::string>& CFakeD3DX::writes() {
    return state().writes;
}

} // namespace test
} // namespace tov
