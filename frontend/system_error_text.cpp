#include "frontend/system_error_text.h"

#include <cerrno>

namespace kestal {

namespace {

// The errors a file that is written or read may meet: the error number and its words.
struct ErrorWords {
    int error;
    const char* words;
};
constexpr ErrorWords kErrorWords[] = {
    {EACCES, "書き込みや読み込みの権限がありません"},
    {EPERM, "この操作は許されていません"},
    {ENOENT, "ファイルかフォルダーがありません"},
    {ENOTDIR, "フォルダーの名前がフォルダーではありません"},
    {EISDIR, "その名前はフォルダーです"},
    {ENOSPC, "ディスクがいっぱいです"},
    {EDQUOT, "ディスクの使用量の上限を超えました"},
    {EROFS, "読み取り専用のディスクです"},
    {ENAMETOOLONG, "ファイルの名前が長すぎます"},
    {EEXIST, "同じ名前のファイルがあります"},
    {EMFILE, "開いているファイルが多すぎます"},
    {ENFILE, "開いているファイルが多すぎます"},
    {EIO, "ディスクの読み書きに失敗しました"},
    {EBUSY, "ファイルが使用中です"},
    {EFBIG, "ファイルが大きすぎます"},
    {ETXTBSY, "ファイルが使用中です"},
    {ELOOP, "シンボリックリンクが多すぎます"},
};

} // namespace

QString SystemErrorText(int error) {
    for (const ErrorWords& entry : kErrorWords)
        if (entry.error == error) return QString::fromUtf8(entry.words);
    return QString("システムのエラー %1").arg(error);
}

} // namespace kestal
