// Placeholder until the progress dialog lands: hashes on the calling thread.
#include "module/background.h"

#include <stdexcept>

bool HashInBackground(HasherList& hashers, CInputFile& file, uint64_t length) {
    static unsigned char buffer[4096];
    uint64_t done = 0;
    while (done != length) {
        uint32_t got = file.Read(buffer, sizeof(buffer));
        if (got == 0) throw std::runtime_error("It looks like the file was modified in the background");
        for (auto& h : hashers) h->Update(buffer, got);
        done += got;
    }
    return true;
}
