-- The pharmacy's tables on a SQL Server, all in one database (identifiers quoted with
-- QUOTED_IDENTIFIER on, the ODBC default). Texts are NVARCHAR (Korean).
-- Dates compared as numbers are INTEGER (YYYYMMDD); text dates are text; money is NUMERIC(19,4).

-- The price master: one row per drug code and price period, columns in the delivered file's
-- order (widths as delivered), so a delivered row copies over whole.
CREATE TABLE "DBF심평원약" (
  "코드" NVARCHAR(9),
  "적용시작일" INTEGER,
  "적용종료일" INTEGER,
  "약품명" NVARCHAR(255),
  "규격단위" NVARCHAR(50),
  "업소명" NVARCHAR(100),
  "상한가" NUMERIC(19,4),
  "저가가산금" NUMERIC(19,4),
  "급여구분" NVARCHAR(10),
  "약품구분" NVARCHAR(10),
  "분류번호" NVARCHAR(10),
  "주성분코드" NVARCHAR(20),
  "기타1" NVARCHAR(50),
  "기타2" NVARCHAR(50),
  "DUR여부" NVARCHAR(10),
  "제한연령" NVARCHAR(20),
  "연령구분" NVARCHAR(10),
  "저가약대체" NVARCHAR(10),
  "임의조제" NVARCHAR(10),
  "고시적용일" INTEGER,
  "표준코드" NVARCHAR(13),
  "차액제외" SMALLINT,
  "정리명" NVARCHAR(255),
  "청구규격" FLOAT
);

-- Products.
CREATE TABLE "상품" (
  "상품코드" NVARCHAR(20) NOT NULL PRIMARY KEY,
  "상품명" NVARCHAR(255),
  "제조회사" NVARCHAR(100),
  "약어" NVARCHAR(50),
  "바코드" NVARCHAR(50),
  "바코드출력여부" SMALLINT,
  "최근매입가" NUMERIC(19,4),
  "판매가" NUMERIC(19,4),
  "상품유형구분" NVARCHAR(10),
  "상품가격구분" NVARCHAR(10),
  "취급단위" NVARCHAR(50),
  "적정재고" FLOAT,
  "이월재고" FLOAT,
  "이월일자" NVARCHAR(10),
  "재고관리여부" INTEGER,
  "관리메모" NVARCHAR(MAX),
  "상품위치" NVARCHAR(50),
  "성분코드" NVARCHAR(20),
  "연합회코드" NVARCHAR(20),
  "기준일자1" NVARCHAR(10),
  "기준일자2" NVARCHAR(10),
  "약가1" NUMERIC(19,4),
  "약가2" NUMERIC(19,4),
  "복용구분" INTEGER,
  "상용투약량" FLOAT,
  "가중평균가" NUMERIC(19,4),
  "향정약품구분" INTEGER,
  "약품구분" NVARCHAR(10),
  "사용구분" SMALLINT,
  "코드구분" SMALLINT,
  "사용자설정" NVARCHAR(50),
  "설정일자" NVARCHAR(10),
  "급여구분" NVARCHAR(10),
  "바코드2" NVARCHAR(50),
  "바코드구분" INTEGER,
  "팩단위관리" SMALLINT,
  "DUR여부" NVARCHAR(10),
  "제한연령" NVARCHAR(20),
  "연령구분" NVARCHAR(10),
  "저가약대체" NVARCHAR(10),
  "임의조제" NVARCHAR(10),
  "표준코드" NVARCHAR(13),
  "차액제외" SMALLINT,
  "정리명" NVARCHAR(255),
  "청구규격" FLOAT
);

-- Products in use: the same columns as 상품.
CREATE TABLE "사용약품" (
  "상품코드" NVARCHAR(20) NOT NULL PRIMARY KEY,
  "상품명" NVARCHAR(255),
  "제조회사" NVARCHAR(100),
  "약어" NVARCHAR(50),
  "바코드" NVARCHAR(50),
  "바코드출력여부" SMALLINT,
  "최근매입가" NUMERIC(19,4),
  "판매가" NUMERIC(19,4),
  "상품유형구분" NVARCHAR(10),
  "상품가격구분" NVARCHAR(10),
  "취급단위" NVARCHAR(50),
  "적정재고" FLOAT,
  "이월재고" FLOAT,
  "이월일자" NVARCHAR(10),
  "재고관리여부" INTEGER,
  "관리메모" NVARCHAR(MAX),
  "상품위치" NVARCHAR(50),
  "성분코드" NVARCHAR(20),
  "연합회코드" NVARCHAR(20),
  "기준일자1" NVARCHAR(10),
  "기준일자2" NVARCHAR(10),
  "약가1" NUMERIC(19,4),
  "약가2" NUMERIC(19,4),
  "복용구분" INTEGER,
  "상용투약량" FLOAT,
  "가중평균가" NUMERIC(19,4),
  "향정약품구분" INTEGER,
  "약품구분" NVARCHAR(10),
  "사용구분" SMALLINT,
  "코드구분" SMALLINT,
  "사용자설정" NVARCHAR(50),
  "설정일자" NVARCHAR(10),
  "급여구분" NVARCHAR(10),
  "바코드2" NVARCHAR(50),
  "바코드구분" INTEGER,
  "팩단위관리" SMALLINT,
  "DUR여부" NVARCHAR(10),
  "제한연령" NVARCHAR(20),
  "연령구분" NVARCHAR(10),
  "저가약대체" NVARCHAR(10),
  "임의조제" NVARCHAR(10),
  "표준코드" NVARCHAR(13),
  "차액제외" SMALLINT,
  "정리명" NVARCHAR(255),
  "청구규격" FLOAT
);

-- One row per completed update run.
CREATE TABLE "갱신정보" (
  "날짜" NVARCHAR(20),
  "구분" NVARCHAR(10),
  "참고" NVARCHAR(255)
);

-- Product setting history.
CREATE TABLE "상품설정이력" (
  "상품코드" NVARCHAR(20),
  "연합회코드" NVARCHAR(20),
  "설정일자" NVARCHAR(10),
  "사용자설정" NVARCHAR(50),
  "일련번호" INTEGER,
  "약가" NUMERIC(19,4),
  "급여구분" NVARCHAR(10),
  "비고" NVARCHAR(MAX),
  "비고2" NVARCHAR(255)
);

-- Raw-material drug prices.
CREATE TABLE "DBF원료약가" (
  "코드" NVARCHAR(20),
  "적용시작일" INTEGER,
  "적용종료일" INTEGER,
  "약품명" NVARCHAR(255),
  "규격단위" NVARCHAR(50),
  "업소명" NVARCHAR(100),
  "상한가" NUMERIC(19,4),
  "저가가산금" NUMERIC(19,4),
  "급여구분" NVARCHAR(10),
  "약품구분" NVARCHAR(10),
  "주성분코드" NVARCHAR(20),
  "기타1" NVARCHAR(50),
  "기타2" NVARCHAR(50)
);

-- Transaction vouchers, their lines and the stock change history (read for stock quantities).
CREATE TABLE "거래전표" (
  "전표일자" NVARCHAR(10),
  "전표번호" INTEGER,
  "전표구분" INTEGER,
  "입출구분" INTEGER
);

CREATE TABLE "입출상품" (
  "전표일자" NVARCHAR(10),
  "전표번호" INTEGER,
  "상품코드" NVARCHAR(20),
  "수량" FLOAT
);

CREATE TABLE "재고변경이력" (
  "상품코드" NVARCHAR(20),
  "날짜" NVARCHAR(10),
  "현재고" FLOAT
);

-- Patients, households and the dispensing records a closing period copies (only the columns
-- the closing copy relies on: the voucher date it filters by).

CREATE TABLE "환자" (
  "환자번호" NVARCHAR(10),
  "환자명" NVARCHAR(30),
  "세대번호" NVARCHAR(10)
);

CREATE TABLE "세대" (
  "세대번호" NVARCHAR(10),
  "세대주명" NVARCHAR(30)
);

CREATE TABLE "처방조제1" (
  "전표일자" NVARCHAR(10),
  "전표번호" INTEGER,
  "환자번호" NVARCHAR(10)
);

CREATE TABLE "처방조제2" (
  "전표일자" NVARCHAR(10),
  "전표번호" INTEGER,
  "상품코드" NVARCHAR(20),
  "수량" FLOAT
);

CREATE TABLE "직접조제" (
  "전표일자" NVARCHAR(10),
  "전표번호" INTEGER,
  "상품코드" NVARCHAR(20),
  "수량" FLOAT
);

CREATE TABLE "처방목록" (
  "전표일자" NVARCHAR(10),
  "전표번호" INTEGER,
  "처방내용" NVARCHAR(100)
);

CREATE TABLE "조제투약" (
  "전표일자" NVARCHAR(10),
  "전표번호" INTEGER,
  "투약일수" INTEGER
);

-- Optional: speeds up the join of the master with the products. The update does not rely on it
-- (databases made by the suite's other programs may lack it).
CREATE INDEX "상품_표준코드" ON "상품" ("표준코드");
