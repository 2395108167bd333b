/*
 * Wraps a server connection so that every write stays inside one outer transaction, which is
 * rolled back when the wrapper is destroyed. The users' Begin, Commit and Rollback are counted in
 * depth_ and passed to the inner connection. Execute and Query outside a user transaction each run
 * in a begin/commit pair of their own. MakeRolledBackConnection opens the outer transaction before
 * it wraps the connection.
 */
#include "database/rolled_back_connection.h"

#include <utility>

namespace database {

namespace {

constexpr char kSource[] = "모의 실행";

class RolledBackConnection : public db::Database {
 public:
  explicit RolledBackConnection(std::unique_ptr<db::Database> inner) : inner_(std::move(inner)) {}
  // The rollbacks continue until the inner connection has no transaction, the outer one included,
  // so nothing written is kept. They stop at the first failure, so the loop cannot run forever.
  ~RolledBackConnection() override {
    while (inner_->in_transaction()) {
      if (!inner_->Rollback().ok()) break;
    }
  }

  const db::Dialect& dialect() const override { return inner_->dialect(); }

  db::Status Execute(const std::string& sql, const std::vector<db::Value>& params,
                     int64_t* affected) override {
    return Alone([&] { return inner_->Execute(sql, params, affected); });
  }
  db::Status Query(const std::string& sql, const std::vector<db::Value>& params,
                   std::unique_ptr<db::Recordset>* out) override {
    return Alone([&] { return inner_->Query(sql, params, out); });
  }
  // Prepare is passed through without a transaction of its own.
  db::Status Prepare(const std::string& sql, std::unique_ptr<db::Statement>* out) override {
    return inner_->Prepare(sql, out);
  }

  db::Status Begin() override {
    db::Status s = inner_->Begin();
    // depth_ counts only the users' transactions, not the outer one, so in_transaction() is false
    // right after wrapping.
    if (s.ok()) ++depth_;
    return s;
  }
  db::Status Commit() override {
    // With no user transaction open, the call is refused, so a user can never commit or roll back
    // the outer transaction.
    if (depth_ == 0) return db::Status::Error(-1, "no transaction is open", kSource);
    --depth_;
    return inner_->Commit();
  }
  db::Status Rollback() override {
    if (depth_ == 0) return db::Status::Error(-1, "no transaction is open", kSource);
    --depth_;
    return inner_->Rollback();
  }
  bool in_transaction() const override { return depth_ > 0; }
  int SetLockWait(int ms) override { return inner_->SetLockWait(ms); }

 private:
  // Runs `step` in a savepoint of its own when the users have no transaction open.
  template <typename Step>
  db::Status Alone(Step step) {
    // Inside a user transaction, the step simply joins it.
    if (depth_ > 0) return step();
    db::Status s = inner_->Begin();
    if (!s.ok()) return s;
    s = step();
    // A step that succeeds is committed into the outer transaction; one that fails is rolled back
    // alone, and the earlier steps stay.
    if (s.ok()) return inner_->Commit();
    inner_->Rollback();
    return s;
  }

  std::unique_ptr<db::Database> inner_;
  int depth_ = 0;  // the users' own transactions
};

}  // namespace

db::Status MakeRolledBackConnection(std::unique_ptr<db::Database> connection,
                                    std::unique_ptr<db::Database>* out) {
  // If the outer transaction cannot begin, the connection is not wrapped and is destroyed on
  // return.
  db::Status s = connection->Begin();
  if (!s.ok()) return s;
  *out = std::make_unique<RolledBackConnection>(std::move(connection));
  return s;
}

}  // namespace database
